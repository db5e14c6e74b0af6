// What the agent tells the user and the developer without a window: the system's sound and the
// diagnostic log.
#pragma once

#include <string_view>

namespace quillara::desktop {

class Feedback {
public:
    virtual ~Feedback() = default;

    // The system's default sound (never fails visibly).
    virtual void beep() = 0;
    // Appends one line to the diagnostic log (UTF-8, ASCII in practice; never fails visibly).
    virtual void log(std::string_view line) = 0;
};

}  // namespace quillara::desktop
