/*
 * Turns command-line arguments into a plan for a first or a second start, and defines the one-line
 * messages by which a second start passes its request on. A second start goes through
 * planSecondStart() and secondStartMessages(), and each message through encodeHandOverMessage();
 * parseHandOverMessage() is the reverse step at the receiving end. File paths do not travel in the
 * messages: handOverText() and readHandOverPaths() define their text form in the hand-over file.
 * The functions keep no state between calls.
 */
#include "startup/commandline.h"

#include "startup/filehelpers.h"
#include "startup/textcodec.h"

#include <QDir>
#include <QStringDecoder>

namespace zettors
{

namespace
{

// The whole argument has to match, so "/add=x" or "/address" is not the switch.
bool isSwitch(const QString &argument, QLatin1StringView slashForm, QLatin1StringView dashForm,
              bool ignoreCase)
{
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return argument.compare(slashForm, cs) == 0 || argument.compare(dashForm, cs) == 0;
}

// Everything after the switch as one text: a link or folder given without
// quotes may have been split at its spaces by the shell.
QString restAfterSwitch(const QStringList &arguments)
{
    // With "/import", "/data/My", "Notes" this gives "/data/My Notes". A run of several spaces
    // split by the shell comes back as one, and a switch standing alone gives empty text.
    return trimQuotes(arguments.mid(1).join(u' '));
}

// Drops blank arguments but keeps the others untrimmed, since outer spaces may belong to a file
// name. Run before startSwitch(), it also keeps a leading blank argument from hiding the switch.
QStringList nonEmpty(const QStringList &arguments)
{
    QStringList result;
    for (const QString &argument : arguments) {
        if (!argument.trimmed().isEmpty())
            result.append(argument);
    }
    return result;
}

// These words are the message format itself: the sending and the receiving process must agree on
// them.
constexpr char kVerbActivate[] = "activate";
constexpr char kVerbLink[] = "link";
constexpr char kVerbPaste[] = "paste";
constexpr qsizetype kMaxTokenLength = 4096;

// Bytes from 0x80 up do not count, so the UTF-8 bytes of non-ASCII text pass through unescaped.
bool isControl(uchar c)
{
    return c < 0x20 || c == 0x7f;
}

// The result contains no raw control byte, which leaves the tab free to separate verb and argument
// and the line feed free to end the message.
QByteArray escapeArgument(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const uchar c = static_cast<uchar>(ch);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Two hex digits, always: byte 0x1B becomes \x1B, from high half 1 and low half B.
            if (isControl(c)) {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 0xf];
            } else {
                out += ch;
            }
        }
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reverses escapeArgument() and refuses the whole argument, instead of repairing it, on a raw
// control byte, an unknown or unfinished escape, or invalid UTF-8.
std::optional<QString> unescapeArgument(const QByteArray &escaped)
{
    QByteArray raw;
    raw.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const uchar c = static_cast<uchar>(escaped[i]);
        if (isControl(c))
            return std::nullopt;
        if (c != '\\') {
            raw += escaped[i];
            continue;
        }
        // Steps onto the letter after the backslash; a backslash at the very end has none.
        if (++i >= escaped.size())
            return std::nullopt;
        switch (escaped[i]) {
        case '\\':
            raw += '\\';
            break;
        case 'n':
            raw += '\n';
            break;
        case 'r':
            raw += '\r';
            break;
        case 't':
            raw += '\t';
            break;
        case 'x': {
            // i stands on the 'x', so both digits must lie at i + 1 and i + 2. For \x1B these are
            // indexes 2 and 3 of 4; cut to \x1, index 3 is past the end.
            if (i + 2 >= escaped.size())
                return std::nullopt;
            const int high = hexValue(escaped[i + 1]);
            const int low = hexValue(escaped[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // \x1B gives 1 * 16 + 11 = 27 and is accepted; \x41 gives 65, a printable byte, and is
            // refused.
            const uchar value = static_cast<uchar>(high * 16 + low);
            if (!isControl(value)) // printable bytes travel as themselves
                return std::nullopt;
            raw += static_cast<char>(value);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    // Stateless makes a multi-byte character cut off at the end an error; otherwise the decoder
    // would hold it back for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work only on conversion to QString, so the result must be stored as one
    // before hasError() means anything.
    QString text = decoder.decode(raw);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// Only the first argument can be a switch; the same word further back is an ordinary argument.
StartSwitch startSwitch(const QStringList &arguments, bool ignoreCase)
{
    if (arguments.isEmpty())
        return StartSwitch::None;
    const QString first = arguments.first().trimmed();
    if (isSwitch(first, QLatin1StringView("/add"), QLatin1StringView("--add"), ignoreCase))
        return StartSwitch::Add;
    if (isSwitch(first, QLatin1StringView("/import"), QLatin1StringView("--import"), ignoreCase))
        return StartSwitch::Import;
    return StartSwitch::None;
}

FirstStartPlan planFirstStart(const QStringList &arguments)
{
    FirstStartPlan plan;
    const QStringList args = nonEmpty(arguments);
    const StartSwitch sw = startSwitch(args, false);
    if (sw == StartSwitch::Add) {
        plan.add = true;
        plan.addLink = restAfterSwitch(args);
    } else if (sw == StartSwitch::Import) {
        plan.importFolder = restAfterSwitch(args);
    }
    // The path loop sees every argument but a recognised switch. When the
    // text after /import names a folder, the arguments are that folder's
    // name as the shell split it: it is imported once, by the folder step.
    plan.paths = sw == StartSwitch::None ? args : args.mid(1);
    // For "/import /data/My Notes" with that folder present, paths would otherwise also hold
    // "/data/My" and "Notes". If there is no such folder, these stay as separate paths.
    if (sw == StartSwitch::Import && folderExists(plan.importFolder))
        plan.paths.clear();
    return plan;
}

// /add and paths exclude each other here: /add returns with paths empty. /import is merely
// dropped, and what follows it is treated as ordinary paths.
SecondStartPlan planSecondStart(const QStringList &arguments, const QString &workingFolder)
{
    SecondStartPlan plan;
    const QStringList args = nonEmpty(arguments);
    const StartSwitch sw = startSwitch(args, true);
    if (sw == StartSwitch::Add) {
        plan.add = true;
        plan.addLink = restAfterSwitch(args);
        return plan;
    }
    // Relative paths are resolved before they leave this process, because the receiver may run in
    // another folder: "notes.txt" started from /data becomes "/data/notes.txt".
    const QDir base(workingFolder);
    for (const QString &argument : sw == StartSwitch::Import ? args.mid(1) : args)
        plan.paths.append(QDir::isAbsolutePath(argument) ? argument
                                                         : base.absoluteFilePath(argument));
    return plan;
}

QString handOverText(const QStringList &paths)
{
    return paths.join(QStringLiteral("\r\n"));
}

QStringList readHandOverPaths(const QString &handOverFile)
{
    int encoding = EncodingAnsi;
    const QString text = readTextFile(handOverFile, encoding);
    // Splitting empty text would give a list with one empty path, not an empty list.
    if (text.isEmpty())
        return {};
    return text.split(QStringLiteral("\r\n"));
}

QByteArray encodeHandOverMessage(const HandOverMessage &message)
{
    QByteArray line;
    switch (message.kind) {
    case HandOverMessage::Kind::Activate:
        line = QByteArray(kVerbActivate) + '\t' + escapeArgument(message.argument);
        break;
    case HandOverMessage::Kind::AddLink:
        line = QByteArray(kVerbLink) + '\t' + escapeArgument(message.argument);
        break;
    case HandOverMessage::Kind::PasteNew:
        line = QByteArray(kVerbPaste);
        break;
    }
    return line + '\n';
}

std::optional<HandOverMessage> parseHandOverMessage(const QByteArray &line)
{
    QByteArray body = line;
    if (body.endsWith('\n'))
        body.chop(1);
    // The + 1 counts the line feed whether or not it was present, so a message meets the same
    // limit in both forms.
    if (body.size() + 1 > kMaxHandOverLine)
        return std::nullopt;
    // This verb stands alone; followed by a tab it matches neither verb below and is refused.
    if (body == kVerbPaste)
        return HandOverMessage{HandOverMessage::Kind::PasteNew, QString()};

    // The first tab is the separator. A second raw one would land in the argument, where
    // unescapeArgument() refuses it.
    const qsizetype tab = body.indexOf('\t');
    if (tab < 0)
        return std::nullopt;
    const QByteArray verb = body.left(tab);
    const std::optional<QString> argument = unescapeArgument(body.mid(tab + 1));
    if (!argument)
        return std::nullopt;
    if (verb == kVerbActivate) {
        // Start-up tokens are printable ASCII without blanks.
        if (argument->size() > kMaxTokenLength)
            return std::nullopt;
        for (const QChar c : *argument) {
            if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
                return std::nullopt;
        }
        return HandOverMessage{HandOverMessage::Kind::Activate, *argument};
    }
    if (verb == kVerbLink)
        return HandOverMessage{HandOverMessage::Kind::AddLink, *argument};
    return std::nullopt;
}

// Activate always comes first, followed by at most one request. AddLink is sent even when the link
// is empty, but PasteNew carries no paths, so it goes out only if pathsWritten is true.
QList<HandOverMessage> secondStartMessages(const SecondStartPlan &plan, const QString &token,
                                           bool pathsWritten)
{
    QList<HandOverMessage> messages{{HandOverMessage::Kind::Activate, token}};
    if (plan.add)
        messages.append({HandOverMessage::Kind::AddLink, plan.addLink});
    else if (!plan.paths.isEmpty() && pathsWritten)
        messages.append({HandOverMessage::Kind::PasteNew, QString()});
    return messages;
}

} // namespace zettors
