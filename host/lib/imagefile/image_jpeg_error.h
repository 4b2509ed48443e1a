// libjpeg reports errors by calling error_exit, which must not return: ours
// keeps the message and jumps back to the function that called setjmp, which
// holds only plain data. Warnings about corrupt data are kept too, and
// turned into errors by the reader.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace qhost {

struct JpegErrorState {
    jpeg_error_mgr manager;  // first, so that the library's pointer is ours
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    bool corruptData = false;
};

void InstallJpegErrorHandlers(JpegErrorState& state);

}  // namespace qhost
