#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QDateTime;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zettors
{

// The name dialog: asks for the file name of a new database or the name of a
// table. The request and the answer travel through one text slot (the
// window's exchange slot): the caller puts "@1#" into it to ask for a
// database name, anything else to ask for a table name. OK replaces the
// slot's content with the edited name (an empty name too); Cancel leaves the
// caller's text, which is how the caller tells the two apart.
class frmInput final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmInput)

public:
    // The slot's marker for a database name.
    static QString databaseMarker() { return QStringLiteral("@1#"); }

    // slot stays referenced until the dialog closes.
    frmInput(QString &slot, QWidget *owner = nullptr);

    bool databaseMode() const { return m_databaseMode; }
    // index 0 OK, 1 Cancel.
    void cmdBttns_Click(int index);

    QLabel *lblTableName = nullptr;
    QLineEdit *txtTableName = nullptr;
    QPushButton *cmdBttns[2] = {};

    // Shows the dialog modally for slot. While a script is installed, the
    // script is handed the dialog instead of the user (it types, clicks or
    // presses keys; the dialog is visible meanwhile) and the call returns
    // when the script returns.
    static void ask(QString &slot, QWidget *owner);
    using Script = std::function<void(frmInput &dialog)>;
    // Installs a script (empty: the user answers again); returns the previous one.
    static Script setScript(Script script);

protected:
    void reject() override; // Esc and the window's close box are Cancel

private:
    void load();

    QString &m_slot;
    bool m_databaseMode = false;
};

// The database mode's proposal: the local time "MMddHHmmss" read as a
// number and written in upper-case hexadecimal ("488BAAA2" for 17 December
// at 11:27:38).
QString proposedDatabaseName(const QDateTime &now);

} // namespace zettors
