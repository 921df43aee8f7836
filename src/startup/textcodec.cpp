// Whole text files in and out: one read or write call and one conversion per
// file, nothing line by line.

#include "startup/textcodec.h"
#include "startup/ansicodepage.h"
#include "startup/unicodeunits.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace zettors
{

int detectBom(quint32 firstFourBytes, int &encoding)
{
    if (firstFourBytes == 0x0000FEFFu) {
        encoding = EncodingUtf32Le;
        return 4;
    }
    if (firstFourBytes == 0xFFFE0000u) {
        encoding = EncodingUtf32Be;
        return 4;
    }
    if ((firstFourBytes & 0xFFFFu) == 0xFEFFu) {
        encoding = EncodingUtf16Le;
        return 2;
    }
    if ((firstFourBytes & 0xFFFFu) == 0xFFFEu) {
        encoding = EncodingUtf16Be;
        return 2;
    }
    if ((firstFourBytes & 0xFFFFFFu) == 0xBFBBEFu) {
        encoding = EncodingUtf8;
        return 3;
    }
    encoding = EncodingAnsi;
    return 0;
}

int getBom(int encoding, quint32 &mark)
{
    switch (encoding) {
    case EncodingUtf8:
        mark = 0xBFBBEFu;
        return 3;
    case EncodingUtf16Le:
        mark = 0xFEFFu;
        return 2;
    case EncodingUtf16Be:
        mark = 0xFFFEu;
        return 2;
    case EncodingUtf32Le:
        mark = 0x0000FEFFu;
        return 4;
    case EncodingUtf32Be:
        mark = 0xFFFE0000u;
        return 4;
    default:
        mark = 0;
        return 0;
    }
}

namespace
{

constexpr qint64 kMaxFileSize = qint64(1) << 31;
constexpr bool kLittleEndianHost = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

bool isValidEncoding(int encoding)
{
    return encoding >= EncodingAnsi && encoding <= EncodingUtf32Be;
}

// Closes on every path out of a read or write.
class FileHandle final
{
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    bool close()
    {
        if (m_fd < 0)
            return true;
        const bool ok = ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

private:
    int m_fd;
};

// Opens only regular files: a path that names a folder, a device or a pipe
// (which could block the program forever) is not a text file.
int openFile(const QString &path, int flags)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return -1;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

qint64 fileSize(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 ? qint64(info.st_size) : -1;
}

// Returns the bytes read. One call normally delivers everything; the loop
// only covers the kernel's per-call cap near 2 GiB and interrupted calls.
qint64 readAt(int fd, char *buffer, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, buffer + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

// Writes the mark and the encoded text together; false when the disk took
// less than everything (full, quota, I/O error).
bool writeAll(int fd, const char *mark, size_t markLength, const char *data, size_t length)
{
    iovec parts[2] = {{const_cast<char *>(mark), markLength}, {const_cast<char *>(data), length}};
    int first = 0;
    while (first < 2) {
        if (parts[first].iov_len == 0) {
            ++first;
            continue;
        }
        const ssize_t n = ::writev(fd, parts + first, 2 - first);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        size_t left = size_t(n);
        while (first < 2 && left >= parts[first].iov_len) {
            left -= parts[first].iov_len;
            parts[first].iov_len = 0;
            ++first;
        }
        if (first < 2) {
            parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
    return true;
}

// The mark at the start of a file of which `count` bytes (0 to 4) are known.
// The bytes FF FE of a UTF-16 file that holds only its mark, or its mark and
// one byte, would pass for the UTF-32 mark once the missing bytes count as
// zero; a mark longer than the file is not a mark, so such a file is UTF-16.
int detectMark(const char *head, qint64 count, int &encoding)
{
    quint32 value = 0;
    for (qint64 i = 0; i < count && i < 4; ++i)
        value |= quint32(uchar(head[i])) << (8 * i);
    const int length = detectBom(value, encoding);
    if (length > count && encoding == EncodingUtf32Le) {
        encoding = EncodingUtf16Le;
        return 2;
    }
    return length;
}

// Large result strings are about to be written from end to end: fault their
// pages in with one call instead of one trap per page (Linux 5.14 and later;
// elsewhere the pages fault in as they are written).
void prefault(QString &text)
{
#ifdef MADV_POPULATE_WRITE
    constexpr qsizetype kWorthIt = qsizetype(1) << 20;
    const qsizetype bytes = text.size() * 2;
    if (bytes < kWorthIt)
        return;
    const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const auto start = (quintptr(text.data()) + page - 1) & ~(page - 1);
    const auto end = (quintptr(text.data()) + quintptr(bytes)) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(text);
#endif
}

QString readUtf16(int fd, qint64 offset, qint64 length, bool bigEndian)
{
    // Read straight into the string. An odd last byte of a little-endian file
    // becomes a final code unit with a zero high byte; a big-endian file's
    // odd last byte forms no code unit and is dropped.
    QString text((length + 1) / 2, Qt::Uninitialized);
    prefault(text);
    char *bytes = reinterpret_cast<char *>(text.data());
    const qint64 got = readAt(fd, bytes, length, offset);
    if (bigEndian) {
        text.truncate(got / 2);
        if (kLittleEndianHost)
            unicode::swapBytePairs(reinterpret_cast<char16_t *>(text.data()), text.size());
    } else {
        if (got % 2)
            bytes[got] = 0;
        text.truncate((got + 1) / 2);
        if (!kLittleEndianHost)
            unicode::swapBytePairs(reinterpret_cast<char16_t *>(text.data()), text.size());
    }
    return text;
}

QString readUtf8(int fd, qint64 offset, qint64 length)
{
    // The bytes go into the upper half of the result string and are decoded
    // downwards into it: no second buffer of the file's size is allocated,
    // and each page of memory is touched once.
    QString text(length, Qt::Uninitialized);
    prefault(text);
    char *upperHalf = reinterpret_cast<char *>(text.data()) + length;
    const qint64 got = readAt(fd, upperHalf, length, offset);
    text.truncate(unicode::decodeUtf8(upperHalf, got, reinterpret_cast<char16_t *>(text.data())));
    return text;
}

// A file without a mark read with detection: well-formed UTF-8 is UTF-8,
// anything else is decoded with the code page for unmarked text. The bytes
// are read into the upper half of the result as in readUtf8, so the usual
// case needs no second buffer.
QString readUnmarked(int fd, qint64 length)
{
    QString text(length, Qt::Uninitialized);
    prefault(text);
    char *upperHalf = reinterpret_cast<char *>(text.data()) + length;
    const qint64 got = readAt(fd, upperHalf, length, 0);
    bool malformed = false;
    text.truncate(
        unicode::decodeUtf8(upperHalf, got, reinterpret_cast<char16_t *>(text.data()), &malformed));
    if (!malformed)
        return text;
    // Not UTF-8: the decoding has overwritten the bytes, which are read
    // again (from the page cache) for the code page.
    text = QString();
    QByteArray bytes(got, Qt::Uninitialized);
    const qint64 again = readAt(fd, bytes.data(), got, 0);
    return codepage::decodeUnmarked(bytes.constData(), again);
}

QString readFile(const QString &path, int &encoding, TextReadProblem &problem)
{
    FileHandle file(openFile(path, O_RDONLY));
    if (!file.isOpen()) {
        problem = TextReadProblem::CannotOpen;
        return {};
    }
    const qint64 size = fileSize(file.fd());
    if (size < 0) {
        problem = TextReadProblem::CannotOpen;
        return {};
    }
    if (size >= kMaxFileSize) {
        problem = TextReadProblem::TooLarge;
        return {};
    }

    char head[4] = {0, 0, 0, 0};
    const qint64 headLength = readAt(file.fd(), head, qMin<qint64>(size, 4), 0);
    int detected = EncodingAnsi;
    qint64 markLength = detectMark(head, headLength, detected);
    const bool unmarked = encoding == EncodingDetect && detected == EncodingAnsi;
    if (encoding == EncodingDetect)
        encoding = detected;
    else if (encoding != detected)
        markLength = 0; // a foreign mark is read as text in the asked-for encoding

    const qint64 length = size - markLength;
    if (length <= 0)
        return {};
    switch (encoding) {
    case EncodingAnsi:
        if (unmarked)
            return readUnmarked(file.fd(), length);
        if (!codepage::isUtf8()) {
            QByteArray bytes(length, Qt::Uninitialized);
            const qint64 got = readAt(file.fd(), bytes.data(), length, markLength);
            file.close();
            return codepage::decode(bytes.constData(), got);
        }
        return readUtf8(file.fd(), markLength, length);
    case EncodingUtf8:
        return readUtf8(file.fd(), markLength, length);
    case EncodingUtf16Le:
        return readUtf16(file.fd(), markLength, length, false);
    case EncodingUtf16Be:
        return readUtf16(file.fd(), markLength, length, true);
    default: // UTF-32 is recognised, not read
        return {};
    }
}

QByteArray utf16Bytes(const QString &text, bool bigEndian)
{
    QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    if (bigEndian == kLittleEndianHost)
        unicode::swapBytePairs(reinterpret_cast<char16_t *>(bytes.data()), text.size());
    return bytes;
}

bool writeFile(const QString &path, const QString &text, bool append, int &encoding,
               int defaultEncoding, bool writeMark)
{
    // Appending goes through O_APPEND so that two running copies adding lines
    // to the same log never overwrite each other's. A file written whole is
    // never written through a symbolic link: a link put in its place after
    // the caller chose the name would send the text wherever it points.
    FileHandle file(
        openFile(path, O_RDWR | O_CREAT | (append ? O_APPEND : O_TRUNC | O_NOFOLLOW)));
    if (!file.isOpen())
        return false;
    const qint64 size = fileSize(file.fd());
    if (size < 0)
        return false;
    if (size == 0) {
        append = false; // an empty file is written as a new one, with its mark
        if (encoding == EncodingDetect)
            encoding = defaultEncoding;
    }

    quint32 mark = 0;
    int markLength = 0;
    if (encoding == EncodingDetect) {
        char head[4] = {0, 0, 0, 0};
        const qint64 headLength = readAt(file.fd(), head, qMin<qint64>(size, 4), 0);
        detectMark(head, headLength, encoding);
    } else if (!append) {
        markLength = getBom(encoding, mark);
    }
    if (!isValidEncoding(encoding))
        return false; // an invalid default encoding for an empty file
    if (append || !writeMark)
        markLength = 0;
    char markBytes[4];
    for (int i = 0; i < 4; ++i)
        markBytes[i] = char((mark >> (8 * i)) & 0xFF);

    QByteArray data;
    if (!text.isEmpty()) {
        switch (encoding) {
        case EncodingAnsi:
            data = encodeAnsi(text);
            break;
        case EncodingUtf8:
            data = codepage::encodeUtf8(text);
            break;
        case EncodingUtf16Le:
            data = utf16Bytes(text, false);
            break;
        case EncodingUtf16Be:
            data = utf16Bytes(text, true);
            break;
        default: // UTF-32 is not written; only its mark is in the file
            writeAll(file.fd(), markBytes, size_t(markLength), nullptr, 0);
            return false;
        }
        if (data.isEmpty()) {
            writeAll(file.fd(), markBytes, size_t(markLength), nullptr, 0);
            return false;
        }
    }
    if (!writeAll(file.fd(), markBytes, size_t(markLength), data.constData(), size_t(data.size())))
        return false;
    return file.close();
}

} // namespace

QString readTextFile(const QString &path, int &encoding)
{
    TextReadProblem problem = TextReadProblem::None;
    return readTextFile(path, encoding, problem);
}

QString readTextFile(const QString &path, int &encoding, TextReadProblem &problem)
{
    problem = TextReadProblem::None;
    if (encoding != EncodingDetect && !isValidEncoding(encoding))
        return {};
    try {
        return readFile(path, encoding, problem);
    } catch (const std::bad_alloc &) {
        problem = TextReadProblem::OutOfMemory;
        return {};
    }
}

bool writeTextFile(const QString &path, const QString &text, bool append, int &encoding,
                   int defaultEncoding, bool writeMark)
{
    if (!(encoding == EncodingDetect && append) && !isValidEncoding(encoding))
        return false;
    try {
        return writeFile(path, text, append, encoding, defaultEncoding, writeMark);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

} // namespace zettors
