/*
 * Encodes an image's pixels as JPEG in memory with libjpeg, one row at a time. Library errors jump
 * back into jpegData, which cleans up and returns empty bytes.
 */
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "Platform/UI/Image.h"

namespace platform {

namespace {

// `mgr` must stay the first member: the error handler gets a pointer to it and casts that to the
// whole struct.
struct EncodeError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// The library's default handler ends the process, and this one must not return either, so it
// jumps.
void encodeErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<EncodeError*>(cinfo->err)->jump, 1); }
void encodeSilence(j_common_ptr, int) {}

} // namespace

Bytes Image::jpegData(double quality) const {
    if (pixelWidth_ <= 0 || pixelHeight_ <= 0 ||
        pixels_.size() != static_cast<std::size_t>(pixelWidth_) * static_cast<std::size_t>(pixelHeight_) * 4)
        return {};
    // Declared before setjmp so that a jump back does not skip its destructor.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(pixelWidth_) * 3);
    jpeg_compress_struct cinfo;
    EncodeError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = encodeErrorExit;
    err.mgr.emit_message = encodeSilence;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(pixelWidth_);
    cinfo.image_height = static_cast<JDIMENSION>(pixelHeight_);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Rounds to a whole percentage, then clamps: 0.8 gives 80 and 1.5 gives 100.
    int q = static_cast<int>(quality * 100 + 0.5);
    jpeg_set_quality(&cinfo, q < 0 ? 0 : (q > 100 ? 100 : q), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(cinfo.next_scanline) * pixelWidth_ * 4;
        for (int x = 0; x < pixelWidth_; ++x) {
            // Alpha is left out, not blended, so transparent pixels show their stored colour.
            rgb[x * 3] = row[x * 4];
            rgb[x * 3 + 1] = row[x * 4 + 1];
            rgb[x * 3 + 2] = row[x * 4 + 2];
        }
        JSAMPROW line = rgb.data();
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    // Finishing flushes the last data and sets `buffer` and `size`, so the copy must come after
    // it.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

} // namespace platform
