#include "tmgel/tol.h"

double TmGeTol::equalPoint() const { return m_equalPoint; }
double TmGeTol::equalVector() const { return m_equalVector; }
void TmGeTol::setEqualPoint(double value) { m_equalPoint = value; }
void TmGeTol::setEqualVector(double value) { m_equalVector = value; }

constinit TmGeTol TmGeContext::gTol;
constinit const TmGeTol gDefPolTol;
constinit const TmGeTol gPvTol;
