#pragma once

// A shown main window with the text popup and the text commands attached,
// for the tests of the edit commands.

#include "editing/textcommands_ui.h"
#include "editing/textpopup_ui.h"
#include "support/testenvironment.h"
#include "ui/frmmain.h"
#include "widgets/recordtextbox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>

#include <memory>

namespace zettors::test
{

struct TextWindow {
    TestEnvironment env;
    std::unique_ptr<frmMain> window;
    TextPopup *popup = nullptr;
    TextCommands *commands = nullptr;

    // The inline find's RegEx menu is created before the popup, as the window
    // does, so that the popup can hold it.
    explicit TextWindow(bool withRegexMenu = true)
    {
        window = std::make_unique<frmMain>();
        if (withRegexMenu) {
            auto *regex = new QMenu(QStringLiteral("RegEx"), window.get());
            regex->setObjectName(QStringLiteral("mnu_rePopUp"));
            regex->addAction(QStringLiteral("\\d"));
        }
        commands = new TextCommands(*window);
        popup = new TextPopup(*window);
        window->resize(900, 600);
        window->show();
        window->activateWindow();
    }

    bool ready() { return QTest::qWaitForWindowActive(window.get()); }

    QAction *action(const QString &name) const { return window->findChild<QAction *>(name); }

    // Gives the box the focus the way a click would, and waits for it.
    bool focus(QWidget *box) const
    {
        box->setFocus(Qt::MouseFocusReason);
        return QTest::qWaitFor([box] { return box->hasFocus(); }, 1000);
    }
};

inline QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace zettors::test
