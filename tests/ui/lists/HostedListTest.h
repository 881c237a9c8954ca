#pragma once

#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/os/Screen.h"
#include "tests/ui/lists/ListHost.h"
#include "tests/ui/menu/MenuFixture.h"

#include <gtest/gtest.h>

namespace test {

// The lists of actions, keys, menu entries and navigation boxes: the program's action tables
// and live settings (MenuFixture) with a shown host window holding one list control, on the
// reference screen. Each test program gives its own template (id and caption) over
// kListHostControls.
class HostedListTest : public MenuFixture {
protected:
    explicit HostedListTest(const plat::DialogTemplate& tmpl) : m_template(tmpl), host(tmpl.id) {}

    void SetUp() override {
        MenuFixture::SetUp();
        plat::Screen::Reset();
        plat::RegisterDialogTemplate(m_template);
        ASSERT_TRUE(host.CreateModeless());
    }
    void TearDown() override {
        host.Destroy();
        plat::Screen::Reset();
        MenuFixture::TearDown();
    }

    const plat::DialogTemplate& m_template;
    ListHost host;
};

} // namespace test
