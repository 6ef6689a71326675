// What the pipe tests share: a document test that plays "TrmPipe.dll" with its string tables
// and its ex-data export, pipe parts made from parameter lists, and paths written as records.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "pipe/pipetools.h"
#include "tmtyp/testfixture.h"

namespace pipetest {

using P = TmGePoint3d;
using V = TmGeVector3d;

// A corner of a point-and-radius path.
struct Corner {
    double x, y, z, radius;
};

// Whether a version-3 path is a chain of straights and bends: each bend's two entries lie on
// its circle and the straights on both sides touch it there.
::testing::AssertionResult IsTangentChain(const TrmArray<TmPathPointM2>& path);

class PipeTest : public trm::test::DocumentTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new pipe part in the document: an external-cone pipe of diameter `dn` (wall 1, cone
    // diameter 14) from `start` along `startDir` to `end`, its end direction `endDir`.
    PipePart MakePipe(const P& start, const V& startDir, const P& end, const V& endDir, double dn = 10.0,
                      LPCWSTR name = u"PipeWithExternalCone");
    // Writes the corners as the part's record of `version` (M2 entries for version 3, built by
    // the manager's conversion) through a fresh toolkit.
    void WritePath(PipePart& part, INT version, std::initializer_list<Corner> corners);
    // A toolkit on the part, coordinate system and parameters read.
    TObjPtr<CManipulationTools> Open(PipePart& part);
};

}  // namespace pipetest
