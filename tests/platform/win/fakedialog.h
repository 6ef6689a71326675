// A window as the driver sees it, with the modal loop the window system will run: it records
// every action performed on it, ends on click 1 (OK) or 2 (Cancel), and lets a test hang
// behaviour (a nested box, a nested dialog) on an action.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "win/text.h"
#include "win/userdriver.h"

namespace trm::test {

class FakeDialog : public IDriverTarget {
public:
    // The control a click on is refused.
    static constexpr std::u16string_view kNoSuchControl = u"404";

    FakeDialog(UINT templateId, std::u16string caption) : m_templateId(templateId), m_caption(std::move(caption)) {}

    UINT TemplateId() const override { return m_templateId; }
    std::u16string Caption() const override { return m_caption; }

    bool Perform(const DriverAction& action, std::string& error) override {
        std::string line = action.verb;
        for (const DriverArg& arg : action.args)
            line += " " + std::string(arg.quoted ? "\"" : "") + ToUtf8(arg.text) + (arg.quoted ? "\"" : "");
        performed.push_back(line);
        if (action.verb == "click" && action.args[0].text == kNoSuchControl) {
            error = "no such control";
            return false;
        }
        if (onAction)
            onAction(line);
        if (action.verb == "click" && (action.args[0].text == u"1" || action.args[0].text == u"2")) {
            m_result = action.args[0].text == u"1" ? 1 : 2;
            Close();
        }
        return true;
    }

    void Open() {
        m_open = true;
        GetUserDriver().WindowOpened(*this);
    }

    void Close() {
        if (!m_open)
            return;
        m_open = false;
        GetUserDriver().WindowClosed(*this);
    }

    // The modal loop: asks the driver while open; a dialog the driver gives up ends as Cancel.
    int RunModal() {
        Open();
        while (m_open) {
            if (GetUserDriver().DialogIdle({*this, true}) == IdleAnswer::Abandon) {
                m_result = 2;
                Close();
            }
        }
        return m_result;
    }

    bool IsOpen() const { return m_open; }

    std::vector<std::string> performed;
    std::function<void(const std::string& action)> onAction;

private:
    UINT m_templateId;
    std::u16string m_caption;
    bool m_open = false;
    int m_result = 0;
};

}  // namespace trm::test
