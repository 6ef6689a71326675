// The GIF decoder: any bytes decode to a picture of the screen's size or are refused, quickly.
#include "../fuzztarget.h"

#include "trmtest/gifencode.h"
#include "utb/gifimage.h"

TRM_FUZZ_TARGET(gif) {
    trm::Image image;
    if (!trm::DecodeGif(data, size, image))
        return trm::fuzz::Refused();
    TRM_FUZZ_CHECK(image.pixels.size() == static_cast<std::size_t>(image.width) * image.height);
    return trm::fuzz::Took();
}

TRM_FUZZ_SEEDS(gif) {
    trm::test::GifSpec plain = trm::test::SamplePicture(16, 12);
    trm::test::GifSpec framed = plain;
    framed.screenWidth = 20;
    framed.left = 3;
    framed.top = 1;
    framed.interlaced = true;
    framed.transparent = 2;
    framed.localRgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    return {{"plain", trm::test::MakeGif(plain)}, {"interlaced-local-palette", trm::test::MakeGif(framed)}};
}
