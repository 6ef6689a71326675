// Element operations for arrays of points and vectors: construct (zero fill, then the
// default value), copy (assignment, first to last) and destruct.
#pragma once

#include <cstdint>

class TmGePoint3d;
class TmGeVector3d;

void TrmConstructElements(TmGePoint3d* elements, std::int64_t count);
void TrmCopyElements(TmGePoint3d* destination, const TmGePoint3d* source, std::int64_t count);
void TrmDestructElements(TmGePoint3d* elements, std::int64_t count);
void TrmConstructElements(TmGeVector3d* elements, std::int64_t count);
void TrmCopyElements(TmGeVector3d* destination, const TmGeVector3d* source, std::int64_t count);
void TrmDestructElements(TmGeVector3d* elements, std::int64_t count);
