// The word-processor document reader over mutated archives (whole files),
// over mutated document XML in a sound package, and over packages whose
// relationships the fuzzer writes too.

#include "common/fuzzsupport.h"
#include "common/packages.h"
#include "officefixtures.h"
#include "transfer/docxreader.h"

#include <QStringList>

using namespace zettors;
using namespace zettors::fuzz;

namespace
{

// 262,144 bytes, compared after the mode byte has been taken off.
constexpr qsizetype kMaxInput = 1 << 18;
const QString kDocument = QStringLiteral("word/document.xml");

// Used for the sound package of mode 1 only; mode 2 writes no content types part, so the reader
// meets packages without one as well.
const QByteArray kContentTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
    "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";

// Holds for any input, broken or not: an error comes with empty text and a description. Empty text
// without an error is accepted, as a document may have none.
void checkResult(const DocumentText &result)
{
    require(!result.error.isError() || result.text.isEmpty(), "an error with text");
    require(!result.error.isError() || !result.error.description.isEmpty(),
            "an error without a description");
}

// Between them these bodies hold tabs and breaks, a table, symbols and special hyphens, deleted
// text, a field, a text box and character references. The last leaves w:t unclosed, so its XML is
// not well-formed.
QList<QByteArray> seedBodies()
{
    return {
        "<w:p><w:r><w:t>Hello</w:t></w:r><w:r><w:tab/><w:t xml:space=\"preserve\"> world "
        "</w:t></w:r></w:p><w:p><w:r><w:br/><w:t>line</w:t><w:br w:type=\"page\"/></w:r></w:p>",
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr>"
        "</w:tbl><w:p><w:r><w:sym w:char=\"F04A\"/><w:noBreakHyphen/><w:softHyphen/><w:cr/>"
        "</w:r></w:p>",
        "<w:p><w:del><w:r><w:delText>gone</w:delText></w:r></w:del><w:r><w:fldChar/>"
        "<w:instrText>PAGE</w:instrText><w:t>1</w:t></w:r><w:r><w:pict><w:txbxContent><w:p>"
        "<w:r><w:t>box</w:t></w:r></w:p></w:txbxContent></w:pict></w:r><w:r><w:t>&lt;&amp;&#x4E2D;"
        "</w:t></w:r></w:p><w:sectPr/>",
        "<w:p><w:r><w:t>unclosed</w:r></w:p>",
    };
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The first byte of each seed is the mode LLVMFuzzerTestOneInput reads: 0 for a whole file, 1
    // for bare document XML, 2 for parts joined by NUL with the relationships first. The numbers
    // and the part order must stay the same in both functions.
    writeSeedsIfAsked([](const SeedAdder &add) {
        const QString path = scratchPath("seed.docx");
        for (const QByteArray &body : seedBodies()) {
            require(test::writeDocx(path, body), "cannot write a seed document");
            add(QByteArray(1, 0) + fileBytes(path));
            const QList<QByteArray> parts = readParts(path, {"_rels/.rels", kDocument});
            add(QByteArray(1, 1) + parts.at(1));
            add(QByteArray(1, 2) + joinParts(parts));
        }
        add(QByteArray(1, 0) + test::compoundFile("EncryptedPackage"));
        add(QByteArray(1, 0) + test::compoundFile());
        // Relationship targets in two spellings, one relative with dot segments and one absolute.
        // Only two parts are joined, so splitParts leaves the third empty.
        add(QByteArray(1, 2) + joinParts({test::rootRels("../../word/./other.xml"), "<x/>"}));
        add(QByteArray(1, 2) + joinParts({test::rootRels("/word/document.xml"), "<w:document/>"}));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input input(data, size);
    // Empty input reads as byte 0 and so tests an empty file in mode 0.
    const uint8_t mode = input.byte() % 3;
    const QByteArray bytes = input.rest();
    if (bytes.size() > kMaxInput)
        return 0;
    const QString path = scratchPath("in.docx");
    if (mode == 0) {
        // The same path serves each run; writeFile truncates, so nothing of a longer earlier input
        // remains.
        require(writeFile(path, bytes), "cannot write the input file");
        checkResult(readDocx(path));
        return 0;
    }
    if (mode == 1) {
        // A sound package around the XML: the reader gives what the part gives.
        const DocumentText direct = docxBodyText(bytes);
        checkResult(direct);
        // The relationship target and kDocument name the same part. They must keep agreeing, since
        // the comparison below assumes the reader was led to these very bytes.
        require(writePackage(path, {{"[Content_Types].xml", kContentTypes},
                                    {"_rels/.rels", test::rootRels("word/document.xml")},
                                    {kDocument, bytes}}),
                "cannot write the package");
        const DocumentText read = readDocx(path);
        // Compares the error number but not the description, so the two routes may word the same
        // error differently.
        require(read.text == direct.text && read.error.number == direct.error.number,
                "the package's text differs from its part's");
        return 0;
    }
    // The third piece takes whatever follows the second NUL. It becomes word/other.xml, which
    // gives a mutated relationship a second part to point at.
    const QList<QByteArray> parts = splitParts(bytes, 3);
    require(writePackage(path, {{"_rels/.rels", parts.at(0)},
                                {kDocument, parts.at(1)},
                                {"word/other.xml", parts.at(2)}}),
            "cannot write the package");
    // With the relationships mutated too, there is no direct result to compare with, so only the
    // general rules are checked.
    checkResult(readDocx(path));
    return 0;
}
