// Under Wine: how long from starting the filter with its dialog to the
// first painted preview on a 24-megapixel image at 8 and 16 bits, and from
// a slider key to the end of the repaint with a 640 x 700 preview.
//
//   dialog_window_bench [repetitions]     (prints a table; run on a display)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../dialog_session.h"
#include "winsupport/window_driver.h"

namespace {

using namespace dialogtest;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

qhost::ImageBuffer BigImage(int depth) {
    const int width = 6000, height = 4000;
    qhost::ImageBuffer image = qhost::MakeImageBuffer(width, height, depth, qhost::ColorModel::RGB);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.row(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const unsigned v = unsigned((x * (c + 1) + y * (3 - c)) % 4096);
                if (depth == 8) {
                    row[x * 3 + c] = uint8_t(v >> 4);
                } else {
                    const uint16_t s = uint16_t(v * 8);
                    std::memcpy(row + (x * 3 + c) * 2, &s, 2);
                }
            }
    }
    return image;
}

bool CloseDialog(DialogSession& session) {
    winsupport::PressKey(session.dialog(), VK_ESCAPE);
    return session.WaitForEnd();
}

// Makes control 900 `width` x `height` by resizing the window, moved to
// the screen's top-left so that all of it is on the screen.
void SizePreviewArea(HWND dialog, int width, int height) {
    RECT area{}, window{};
    ::GetWindowRect(winsupport::ControlById(dialog, 900), &area);
    ::GetWindowRect(dialog, &window);
    ::SetWindowPos(dialog, nullptr, 0, 0, (window.right - window.left) + width - (area.right - area.left),
                   (window.bottom - window.top) + height - (area.bottom - area.top), SWP_NOZORDER);
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf("| measure | median ms | min ms | max ms | runs |\n|---|---|---|---|---|\n");
    for (int depth : {8, 16}) {
        const qhost::ImageBuffer image = BigImage(depth);
        std::vector<double> times;
        for (int i = 0; i < repetitions; ++i) {
            DialogSession session(image, {}, false);
            if (session.Open() == nullptr) {
                std::fprintf(stderr, "dialog_window_bench: %s\n", session.why().c_str());
                return 1;
            }
            if (!winsupport::WaitUntil([&] { return session.drawCount() > 0; }, kStepTimeout)) return 1;
            times.push_back(Ms(session.lastDrawEnded() - session.runStarted()));
            if (!CloseDialog(session)) return 1;
        }
        std::printf("| start to first painted preview, 24 MP %d-bit | %.1f | %.1f | %.1f | %zu |\n", depth,
                    Median(times), *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()), times.size());
    }

    // A 640 x 700 preview: the area made that size and the view zoomed in
    // to 100 %, so that the preview fills it.
    DialogSession session(BigImage(8), {}, false);
    HWND dialog = session.Open();
    if (dialog == nullptr) return 1;
    SizePreviewArea(dialog, 640, 700);
    RECT area{};
    ::GetWindowRect(winsupport::ControlById(dialog, 900), &area);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
    uint64_t before = session.drawCount();
    winsupport::PostWheel(dialog, POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2}, 120 * 12);
    winsupport::WaitUntil([&] { return session.drawCount() > before; }, kStepTimeout);
    std::vector<double> times;
    HWND slider = winsupport::ControlById(dialog, 31);
    for (int i = 0; i < 40; ++i) {
        before = session.drawCount();
        const Clock::time_point sent = Clock::now();
        winsupport::PressKey(slider, i % 2 == 0 ? VK_RIGHT : VK_LEFT);
        if (!winsupport::WaitUntil([&] { return session.drawCount() > before; }, kStepTimeout)) return 1;
        times.push_back(Ms(session.lastDrawEnded() - sent));
    }
    std::printf("| slider key to end of repaint, %ld x %ld preview area | %.1f | %.1f | %.1f | %zu |\n",
                area.right - area.left, area.bottom - area.top, Median(times),
                *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                times.size());
    winsupport::SavePng(winsupport::CaptureWindow(dialog), "dialog_window_bench.png");
    CloseDialog(session);
    return 0;
}
