#include "dialogs/frminput.h"

#include "widgets/windowservices.h"

#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "startup/clock.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zettors
{

namespace
{

// Returns a reference to the one shared script, created on first use, so setScript can replace it
// in place.
frmInput::Script &installedScript()
{
    static frmInput::Script script;
    return script;
}

} // namespace

QString proposedDatabaseName(const QDateTime &now)
{
    // The leading zero is lost in the number: 1 January at midnight is "0101000000", read as
    // 101000000 and written as "6052340". The year plays no part.
    const qulonglong stamp = now.toString(QStringLiteral("MMddHHmmss")).toULongLong();
    return QString::number(stamp, 16).toUpper();
}

frmInput::frmInput(QString &slot, QWidget *owner) : QDialog(owner), m_slot(slot)
{
    setObjectName(QStringLiteral("frmInput"));
    setModal(true);
    // Its own icon only: the main window keeps the program's.
    setIcon(this, QStringLiteral("TABLE"), false);
    lblTableName = new QLabel(this);
    lblTableName->setObjectName(QStringLiteral("lblTableName"));
    txtTableName = new QLineEdit(this);
    txtTableName->setObjectName(QStringLiteral("txtTableName"));
    cmdBttns[0] = new QPushButton(QStringLiteral("&OK"), this);
    cmdBttns[1] = new QPushButton(QStringLiteral("&Cancel"), this);
    for (int i = 0; i < 2; ++i) {
        cmdBttns[i]->setObjectName(QStringLiteral("cmdBttns_%1").arg(i));
        // An auto-default button takes over Enter while it has the focus, so Cancel would then
        // answer instead of OK.
        cmdBttns[i]->setAutoDefault(false);
        connect(cmdBttns[i], &QPushButton::clicked, this, [this, i] { cmdBttns_Click(i); });
    }
    // Enter anywhere in the dialog is OK.
    cmdBttns[0]->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdBttns[0]);
    buttons->addWidget(cmdBttns[1]);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTableName);
    layout->addWidget(txtTableName);
    layout->addLayout(buttons);
    setMinimumWidth(320);
    setLabelCharset(this);

    // Comes last because load writes to the controls created above.
    load();
}

void frmInput::load()
{
    // The mode is fixed here, before OK can overwrite the marker in the slot.
    m_databaseMode = m_slot == databaseMarker();
    QString proposal;
    if (m_databaseMode) {
        setWindowTitle(L("New Database", "数据库名称"));
        lblTableName->setText(L("New database file name:", "请指定数据库名称:"));
        proposal = proposedDatabaseName(Clock::now());
    } else {
        setWindowTitle(L("New Table", "数据表名称"));
        lblTableName->setText(L("New table name:", "请指定数据表名称:"));
        proposal = app().conn.table;
    }
    if (app().chinese) {
        cmdBttns[0]->setText(QStringLiteral("确定(&O)"));
        cmdBttns[1]->setText(QStringLiteral("取消(&C)"));
    }
    txtTableName->setText(proposal);
    // With the proposal selected, typing replaces it at once.
    txtTableName->selectAll();
    txtTableName->setFocus();
}

void frmInput::cmdBttns_Click(int index)
{
    if (index == 0) {
        m_slot = txtTableName->text();
        accept();
    } else {
        // The base class is named explicitly because this class's reject calls cmdBttns_Click(1);
        // an unqualified call would recurse without end.
        QDialog::reject();
    }
}

void frmInput::reject()
{
    cmdBttns_Click(1);
}

void frmInput::ask(QString &slot, QWidget *owner)
{
    frmInput dialog(slot, owner);
    // An empty std::function tests false, which leads to the normal modal run below.
    if (const Script &script = installedScript()) {
        dialog.show();
        dialog.txtTableName->setFocus();
        script(dialog);
        dialog.hide();
        return;
    }
    dialog.exec();
}

frmInput::Script frmInput::setScript(Script script)
{
    // The old script is moved out before the new one goes in, so a caller can keep it and
    // reinstall it later.
    Script previous = std::move(installedScript());
    installedScript() = std::move(script);
    return previous;
}

} // namespace zettors
