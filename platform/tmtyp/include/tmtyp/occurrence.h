// An occurrence of a part in the host's assembly (class and interface {00000012-0002-AAAA-AAAA-
// 050B00000000}): the document object by which the assembly holds a part it shows, such as a
// section gathered in a sub-assembly or the sub-assembly itself. It holds no parameters of its
// own: its name is the name of the part it shows.
//
// An occurrence lives in the document of its part, so the object manager finds it by its id and
// the document saves and reads it like any object (data: a version block with the part's id).
// It leaves the document with the part it shows; erased itself, it takes that part along, as
// removing a component from an assembly does.
#pragma once

#include "tmtyp/objbase.h"

inline constexpr CLSID CLSID_TmOccurrence = trmMakeClassId(0x12, 0x0002);
inline constexpr IID IID_ITmOccurrence = CLSID_TmOccurrence;

class ITmOccurrence : public ITmEntity {
public:
    static constexpr IID kIid = IID_ITmOccurrence;
    // The part the occurrence shows.
    virtual trmWorkID getPart() = 0;
};

namespace trm {

// The occurrence that shows the part, made in the part's document when it has none yet; the
// null id for a part in no open document.
trmWorkID OccurrenceOf(const trmWorkID& partId);
// The part an occurrence shows; the null id for an id that is no occurrence.
trmWorkID PartOfOccurrence(const trmWorkID& occurrenceId);

}  // namespace trm
