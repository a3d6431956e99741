#pragma once
// A device colour in sRGB with alpha, each channel 0 ... 1.

namespace pb::appkit {

struct SrgbColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const SrgbColor&, const SrgbColor&) = default;
};

}  // namespace pb::appkit
