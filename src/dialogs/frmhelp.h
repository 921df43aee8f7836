#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace zettors
{

class ColorChart;
class MainControls;

// The options dialog: four flat tabs (Options, Features, RegEx, About) over
// stacked pages. The Options page edits the font, size and colours of the
// record text with a live preview and may choose another database folder;
// OK hands the choice back to the main window. The dialog keeps nothing
// between showings: every value is read from the main window on load.
class frmHelp final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmHelp)

public:
    // Loads the dialog on the main window's start tab (its state's startTab).
    explicit frmHelp(MainControls &main);

    // Runs after OK when the folder box was changed: makes the folder the
    // database folder and switches the main window to its first database.
    // Unset, only the database folder changes.
    std::function<void(const QString &folder)> changeDatabaseFolder;
    // Runs at OK, before anything is stored, when a server connection string
    // was typed into the connection box: opens that notebook in the main
    // window. False with the reason keeps the dialog open and stores nothing.
    using OpenServer = std::function<bool(const QString &connString, QString &problem)>;
    OpenServer openServerNotebook;

    // Shows the dialog modally on a tab of the main window (0 Options, 3 About).
    static int showOn(MainControls &main, int tab,
                      const std::function<void(const QString &)> &changeFolder = {},
                      const OpenServer &openServer = {});

    void lblFlatTabs_Click(int index);
    void showPreview();
    void cmdOptOps_Click(int index);
    void cmdSetBank_Click();
    void lblDonate_Click();

    int currentTab() const { return m_currentTab; }
    // The preview's choice.
    QString previewFontName() const;
    double previewFontSize() const;
    QColor previewForeColor() const;
    QColor previewBackColor() const;
    void setPreviewForeColor(const QColor &color);
    void setPreviewBackColor(const QColor &color);

    // Controls, named as their object names ("lblFlatTabs_2", ...).
    QLabel *lblFlatTabs[4] = {};
    QWidget *bdrLines[5] = {};
    QWidget *picHolders[4] = {};
    QPlainTextEdit *txtInfoes[3] = {};
    QLabel *lblOptions[3] = {};
    QLineEdit *txtCnnStr0 = nullptr;
    QPlainTextEdit *txtCnnStr1 = nullptr;
    QPushButton *cmdSetBank = nullptr;
    QListWidget *lstFontNames = nullptr;
    QListWidget *lstFontSizes = nullptr;
    ColorChart *picColorPicker = nullptr;
    QWidget *picCanvas = nullptr;
    QLabel *lblPreview = nullptr;
    QCheckBox *chkTidyText = nullptr; // the tidyText setting
    QPushButton *cmdOptOps[3] = {};
    QLabel *lblDonate = nullptr;
    QLabel *lblVersion = nullptr;

    // The folder and the table as they were when the dialog opened.
    QString folderTag() const { return m_folderTag; }
    QString tableTag() const { return m_tableTag; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void createControls();
    void fillTexts();
    void layOutTabs();
    void setCaptions();
    void takeCurrentDisplay();
    void drawTabBorder(int index);
    void okClicked();
    bool takeTypedConnString();
    void setDefaults();

    MainControls &m_main;
    QString m_folderTag;
    QString m_tableTag;
    QString m_connTag;     // the connection box as it was when the dialog opened
    QString m_browsedConn; // what the folder browser put into it
    int m_currentTab = -1;
    QImage m_banner;
};

// The version shown on the dialog: " v" + major.minor.revision.
QString versionCaption();
// The About text: description, an empty line and the maker lines; in
// Chinese every line starts with two ideographic spaces.
QString aboutText(bool chinese);
// The Features text: the key table, an empty line and the tips.
QString featuresText(bool chinese);

} // namespace zettors
