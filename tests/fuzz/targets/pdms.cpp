// The PDMS import, read from a file as the command reads it: a file is refused with a reason, or
// read into branches; each branch's route geometry, built as the import builds it, saves a
// geometry stream that settles: loaded and saved again, it saves the same bytes from then on.
// Whatever XML the plain reading takes, the library takes to the very same tags.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "../routesamples.h"
#include "pdms/routepdms.h"
#include "pdms/routepdmsxml.h"
#include "win/files.h"
#include "win/module.h"
#include "win/resource.h"

extern "C" const trm::ResourceTable* TrmModuleResources();

namespace {

// More branches add nothing a fuzzer would find that fewer do not.
constexpr INT kBranchesBuilt = 8;

const std::string& InputPath() {
    static const std::string path = trm::fuzz::ScratchDir() + "/import.xml";
    return path;
}

// The tags as one text, every start with its attributes and every end.
struct TagText final : XmlTagSink {
    void Open(std::string_view name, std::span<const XmlAttribute> attributes) override {
        text.append("<").append(name);
        for (const XmlAttribute& attribute : attributes)
            text.append(" ").append(attribute.name).append("=[").append(attribute.value).append("]");
        text.append(">");
    }
    void Close() override { text.append("</>"); }
    std::string text;
};

void CheckPlainReading(const std::string& xml) {
    TagText plain, parsed;
    if (!ScanPlainXml(xml, plain))
        return;
    XmlFailure failure;
    TRM_FUZZ_CHECK(ParseXmlTags(xml, parsed, failure));
    TRM_FUZZ_CHECK(plain.text == parsed.text);
}

void BuildAndSettle(PdmsBranch& branch, const TmGeTol& tolerance) {
    TmRouteManager route;
    const PdmsFrame frame = ComputeBranchFrame(branch, tolerance);
    route.SetCoordinateSystem(frame.origin, frame.x, frame.y, frame.z);
    if (BuildBranchGeometry(branch, route) == 0)
        return;
    using trm::fuzz::RouteStream;
    trm::fuzz::Bytes saved = trm::fuzz::SaveRouteStream(route, RouteStream::Geometry);
    for (int generation = 0; generation < 2; ++generation) {
        TmRouteManager again;
        TRM_FUZZ_CHECK(SUCCEEDED(trm::fuzz::LoadRouteStream(again, RouteStream::Geometry,
                                                             trm::fuzz::StreamOf(saved.data(), saved.size()))));
        const trm::fuzz::Bytes resaved = trm::fuzz::SaveRouteStream(again, RouteStream::Geometry);
        TRM_FUZZ_CHECK(resaved == saved);
        saved = resaved;
    }
}

// The reasons of a refusal are the plug-in's texts.
void EnsureTrmPipeTexts() {
    static const int anchor = 0;
    static const bool registered = [] {
        trm::RegisterPlatformModule(u"TrmPipe.dll", &anchor, {});
        trm::RegisterModuleResources(u"TrmPipe.dll", TrmModuleResources());
        return true;
    }();
    (void)registered;
}

}  // namespace

TRM_FUZZ_TARGET(pdms) {
    trm::fuzz::EnsurePlatform();
    EnsureTrmPipeTexts();
    CheckPlainReading(std::string(reinterpret_cast<const char*>(data), size));
    std::ofstream(InputPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    CTmPDMSTool tool;
    tool.fileName = TrmStringW(trm::ToWindowsPath(InputPath()).c_str());
    if (tool.Parse() < 0) {
        TRM_FUZZ_CHECK(!tool.errorText.IsEmpty() && tool.branches.GetSize() == 0);
        return trm::fuzz::Refused();
    }
    for (INT i = 0; i < std::min(tool.branches.GetSize(), kBranchesBuilt); ++i)
        BuildAndSettle(tool.branches.ElementAt(i), tool.tolerance);
    return trm::fuzz::Took();
}

// The example file the import command plays (the plant one is too large to fuzz with).
TRM_FUZZ_SEEDS(pdms) {
    std::ifstream file(std::string(TRM_SOURCE_DIR) + "/data/examples/pdms_small.xml", std::ios::binary);
    return {{"small", trm::fuzz::Bytes(std::istreambuf_iterator<char>(file), {})}};
}
