// The feedback concern of the Win32 backend: the system's beep and the diagnostic log.
#pragma once

#include <utility>

#include "desktop/platform/win32/win32common.h"

namespace quillara::desktop {

class Win32Feedback final : public Feedback {
public:
    explicit Win32Feedback(Win32Log log) : m_log(std::move(log)) {}

    void beep() override;
    void log(std::string_view line) override;

private:
    Win32Log m_log;
};

}  // namespace quillara::desktop
