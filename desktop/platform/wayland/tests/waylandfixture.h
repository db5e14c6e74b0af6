// The fixture of the tests that need the compositor: a headless sway of the test's own and this
// process's connection to it; the test skips, saying why, where the compositor cannot run.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desktop/platform/wayland/tests/waylandsession.h"
#include "desktop/platform/wayland/waylandconnection.h"

namespace quillara::waylandtest {

class WaylandSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_session = std::make_unique<WaylandSession>();
        if (!m_session->ok()) GTEST_SKIP() << m_session->skipReason().toStdString();
        std::string error;
        m_connection = desktop::wayland::WaylandConnection::open(m_session->socket().toStdString(), &error);
        ASSERT_TRUE(m_connection) << error;
    }

    std::unique_ptr<WaylandSession> m_session;
    std::unique_ptr<desktop::wayland::WaylandConnection> m_connection;
};

}  // namespace quillara::waylandtest
