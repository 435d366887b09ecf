// Any bytes as an LZX stream: decoding must end in output or LzxError, never
// a crash, a hang or a read outside the data. The same bytes as data to
// compress must come back unchanged, decoded reset interval by reset interval
// as a help file reader does.
#include "core/chm/lzx.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace sheaf::chm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    // Four bytes of parameters: the window, the output size, the reset interval.
    const int windowBits = 15 + data[0] % 7;
    const std::size_t outputSize = (std::size_t(data[1]) | std::size_t(data[2]) << 8) * (data[3] % 4 + 1);
    const std::string_view payload(reinterpret_cast<const char*>(data + 4), size - 4);

    try {
        const std::string out = lzxDecompress(payload, outputSize, windowBits);
        if (out.size() != outputSize)
            std::abort();
    } catch (const LzxError&) {
    }

    // Short inputs repeated with a twist reach a second frame and interval;
    // only now and then, as compressing 64 KiB costs a hundred decodes.
    std::string input(payload);
    if ((data[3] & 0xF0) == 0xF0)
        for (int i = 0; input.size() <= 2 * kLzxFrameSize && !payload.empty(); ++i)
            input += std::string(payload) + static_cast<char>(i);
    const LzxParams params { windowBits, std::size_t(data[3] % 3 + 1) };
    const LzxStream stream = lzxCompress(input, params);
    std::string decoded;
    for (std::size_t f = 0; f < stream.frameOffsets.size(); f += params.resetIntervalFrames) {
        const std::size_t from = stream.frameOffsets[f];
        const std::size_t to = f + params.resetIntervalFrames < stream.frameOffsets.size()
            ? stream.frameOffsets[f + params.resetIntervalFrames]
            : stream.data.size();
        const std::size_t bytes = std::min(params.resetIntervalFrames * kLzxFrameSize, input.size() - decoded.size());
        decoded += lzxDecompress(std::string_view(stream.data).substr(from, to - from), bytes, windowBits);
    }
    if (decoded != input)
        std::abort();
    return 0;
}
