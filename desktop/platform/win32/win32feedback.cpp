// The beep and the diagnostic log (win32feedback.h).
#include "desktop/platform/win32/win32feedback.h"

namespace quillara::desktop {

// The beep is also logged: it is the program's only sign that a capture found nothing, and the log
// shows it where no sound can be heard.
void Win32Feedback::beep() {
    MessageBeep(MB_OK);
    log("beep");
}

void Win32Feedback::log(std::string_view line) {
    if (m_log) m_log(line);
}

}  // namespace quillara::desktop
