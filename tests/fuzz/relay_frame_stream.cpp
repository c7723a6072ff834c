// A relay connection is outside input: whatever bytes arrive, in whatever pieces, the reader must
// hand on only frames that pass the frame check, buffer no more than one frame, and cut the stream
// the same way however it is split.
#include "core/relay_frame.h"
#include "core/relay_frame_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace veskar::core;

namespace {

struct Run {
    std::vector<std::vector<std::uint8_t>> frames;
    RelayFrameReader::Status status = RelayFrameReader::Status::Ok;
};

Run readInPieces(std::span<const std::uint8_t> stream, std::size_t piece)
{
    Run run;
    RelayFrameReader reader;
    const auto onFrame = [&](const RelayFrame& frame) {
        if (RelayFrame::check(frame.bytes()) != RelayFrameCheck::Ok) {
            std::abort();
        }
        // Typed access on any accepted frame stays in bounds.
        (void)frame.packet();
        (void)frame.text();
        (void)frame.controlEvent();
        run.frames.emplace_back(frame.bytes().begin(), frame.bytes().end());
    };
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        run.status = reader.feed(stream.subspan(at, std::min(piece, stream.size() - at)), onFrame);
        if (reader.bufferedBytes() > RelayFrame::frameBytesMax) {
            std::abort();
        }
    }
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 64;
    const auto stream = std::span<const std::uint8_t>(data + 1, size - 1);
    const Run whole = readInPieces(stream, stream.size() + 1);
    const Run split = readInPieces(stream, piece);
    if (whole.frames != split.frames || whole.status != split.status) {
        std::abort();
    }
    return 0;
}
