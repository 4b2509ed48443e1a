// Core Foundation strings: UTF-8 text inside, Mac Roman at the edges
// through iconv, and the few format conversions the layer relies on.
#include <iconv.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <new>

#include "standin_state.h"

namespace carbonstandin {

namespace {

// Converts between encodings; false when a character has no equivalent.
bool convert(const char* to, const char* from, const std::string& in, std::string& out) {
    // Encodings are named as iconv knows them; a name it does not know answers false before any
    // output.
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return false;
    out.clear();
    // iconv takes a non-const input pointer, so it is handed a copy of the input.
    std::string input = in;
    char* inPtr = input.data();
    size_t inLeft = input.size();
    char buffer[256];
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // Each pass fills at most 256 bytes; E2BIG only means the buffer filled, so the bytes made
        // are appended and the loop goes on with the rest. Any other error ends it with false, out
        // holding what was converted before.
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, size_t(outPtr - buffer));
        if (r == size_t(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

// The number of UTF-16 units of UTF-8 text.
CFIndex utf16Length(const std::string& text) {
    CFIndex units = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Continuation bytes (10xxxxxx) are skipped so each character counts at its lead byte; a
        // four-byte lead (0xF0 and up) takes a surrogate pair: "é😀" counts 1 + 2 = 3.
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

State& state() {
    static State s;
    return s;
}

void fail(const std::string& what) { state().failures.push_back(what); }

void entering(const char* function) {
    State& s = state();
    if (!s.throwIn.empty() && s.throwIn == function) {
        s.throwIn.clear();
        throw std::bad_alloc();
    }
}

CFStringRef makeString(const std::string& text) {
    __CFString* string = new __CFString;
    string->text = text;
    // Each string made here is counted until CFRelease, so a test can see strings never released.
    ++state().liveStrings;
    return string;
}

const std::string& textOf(CFStringRef string) {
    static const std::string empty;
    // A null string reads as a static empty string, so callers compare text without null checks.
    return string != nullptr ? string->text : empty;
}

}  // namespace carbonstandin

using namespace carbonstandin;

extern "C" {

CFStringRef __CFStringMakeConstantString(const char* cStr) {
    auto& constants = state().constantStrings;
    // Constant strings stay in constantStrings, one per key, so later calls with the same key
    // answer the same object; the constant flag makes CFRelease leave them alone and uncounted.
    std::unique_ptr<__CFString>& slot = constants[cStr];
    if (!slot) {
        slot.reset(new __CFString);
        slot->text = cStr;
        slot->constant = true;
    }
    return slot.get();
}

void CFRelease(CFTypeRef cf) {
    entering("CFRelease");
    if (cf == nullptr) {
        fail("CFRelease of NULL");
        return;
    }
    // Only strings are ever released by the layer.
    const __CFString* string = static_cast<const __CFString*>(cf);
    if (string->constant) return;
    --state().liveStrings;
    delete string;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
    entering("CFStringCreateWithCString");
    if (cStr == nullptr) return nullptr;
    // UTF-8 is stored as given; Mac Roman goes through iconv's MACINTOSH name; any other encoding,
    // or a failed conversion, answers null.
    if (encoding == kCFStringEncodingUTF8) return makeString(cStr);
    std::string utf8;
    if (encoding != kCFStringEncodingMacRoman || !convert("UTF-8", "MACINTOSH", cStr, utf8)) return nullptr;
    return makeString(utf8);
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef, CFDictionaryRef, CFStringRef format, ...) {
    entering("CFStringCreateWithFormat");
    if (format == nullptr) return nullptr;
    const std::string& f = textOf(format);
    std::string out;
    va_list args;
    va_start(args, format);
    for (size_t i = 0; i < f.size(); ++i) {
        // A '%' at the very end is copied as plain text.
        if (f[i] != '%' || i + 1 == f.size()) {
            out += f[i];
            continue;
        }
        const char c = f[++i];
        if (c == '%') {
            out += '%';
        } else if (c == '@') {
            out += textOf(va_arg(args, CFStringRef));
        } else if (c == 'd' || c == 'i') {
            out += std::to_string(va_arg(args, int));
        } else if (c == 'l' && i + 1 < f.size() && f[i + 1] == 'd') {
            ++i;
            out += std::to_string(va_arg(args, long));
        } else {
            // An unknown conversion is recorded as a fault and echoed unchanged, consuming no
            // argument. Traced: "%@ has %ld items" with "Box" and 3L gives "Box has 3 items".
            fail(std::string("CFStringCreateWithFormat: conversion %") + c + " the stand-in does not know");
            out += '%';
            out += c;
        }
    }
    va_end(args);
    return makeString(out);
}

CFIndex CFStringGetLength(CFStringRef theString) {
    entering("CFStringGetLength");
    return utf16Length(textOf(theString));
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    // Bytes per UTF-16 unit, terminator excluded: three for UTF-8 (a surrogate pair's two units
    // give six, enough for its four bytes), one for any other encoding.
    return encoding == kCFStringEncodingUTF8 ? length * 3 : length;
}

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
    entering("CFStringGetCString");
    if (theString == nullptr || buffer == nullptr || bufferSize <= 0) return false;
    std::string out;
    if (encoding == kCFStringEncodingUTF8)
        out = textOf(theString);
    else if (encoding != kCFStringEncodingMacRoman || !convert("MACINTOSH", "UTF-8", textOf(theString), out))
        return false;
    // The terminator must fit too: "abc" needs a bufferSize of 4; with 3 the call answers false
    // and leaves the buffer untouched.
    if (CFIndex(out.size()) + 1 > bufferSize) return false;
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return true;
}

}  // extern "C"
