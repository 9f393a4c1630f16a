#pragma once

namespace engine {
class Engine;
}
class QWidget;

namespace host {

// What happens when the first frame is on screen, for headless runs and the start-up benchmark:
// QUORVANE_SCREENSHOT=path saves a picture of the window and prints its path;
// QUORVANE_FIRST_FRAME_REPORT=1 prints "first-frame ms=<since process start> rss_kb=<resident memory>";
// QUORVANE_EXIT_AFTER_FIRST_FRAME=1 then closes the window.
void watchFirstFrame(engine::Engine& engine, QWidget& window);

} // namespace host
