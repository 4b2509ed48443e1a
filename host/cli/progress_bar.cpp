/*
 * Draws a 40-character bar on standard error, redrawn in place after a carriage return only when
 * the whole percentage changes. The line is ended once, by Finish or by the destructor.
 */
#include "progress_bar.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#define QUILLANTRIX_ISATTY _isatty
#define QUILLANTRIX_FILENO _fileno
#else
#include <unistd.h>
#define QUILLANTRIX_ISATTY isatty
#define QUILLANTRIX_FILENO fileno
#endif

namespace qcli {

bool StderrIsTerminal() { return QUILLANTRIX_ISATTY(QUILLANTRIX_FILENO(stderr)) != 0; }

ProgressBar::ProgressBar(std::string label, bool enabled)
    : label_(std::move(label)), enabled_(enabled) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(int32_t done, int32_t total) {
    if (!enabled_ || total <= 0) return;
    // The 64-bit product keeps large totals from overflowing. For example, 3 of 8 gives 37 percent
    // and 37*40/100 = 14 filled cells.
    int percent = int(int64_t(done) * 100 / total);
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    const int width = 40;
    int filled = percent * width / 100;
    std::string bar(size_t(filled), '#');
    bar.append(size_t(width - filled), '-');
    std::fprintf(stderr, "\r%s [%s] %3d%%", label_.c_str(), bar.c_str(), percent);
    std::fflush(stderr);
    drawn_ = true;
}

// Clearing drawn_ keeps the destructor from adding a second newline after an explicit Finish.
void ProgressBar::Finish() {
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
}

}  // namespace qcli
