/*
 * Builds a whole PDF in memory as a list of object bodies, then numbers them by position and
 * records where each one starts for the cross-reference table. All pages share one content stream,
 * so thousands of them cost little more than their dictionaries. With a user password, the owner
 * entry is computed first, the file key from it, and the content stream is encrypted with a key
 * derived from that. Nothing random goes in, so equal fields give equal bytes.
 */
#include "MinimalPdf.h"

#include <QCryptographicHash>
#include <QList>

#include <array>

namespace tallyfox::test {

namespace {

// The padding of the standard security handler (ISO 32000-1, 7.6.3.3).
const QByteArray padding =
    QByteArray::fromHex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A");

// Gives exactly 32 bytes: a longer password is cut, and an empty one yields the padding itself.
QByteArray padded(const QByteArray& password)
{
    return QByteArray(password + padding).left(32);
}

// The same call encrypts and decrypts, and the output is as long as the input. The key must not be
// empty, because its size is the divisor when its bytes are repeated.
QByteArray rc4(const QByteArray& key, const QByteArray& data)
{
    std::array<unsigned char, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    QByteArray out(data.size(), '\0');
    for (qsizetype n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[n] = static_cast<char>(data[n] ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

QByteArray md5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

QByteArray escapedString(const QString& text)
{
    QByteArray out = text.toLatin1();
    // Backslashes go first; otherwise those added before the parentheses would be doubled.
    out.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    return out;
}

} // namespace

QByteArray MinimalPdf::bytes() const
{
    const bool encrypted = !userPassword.isEmpty();
    const QByteArray id = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    const qint32 permissions = -4;
    QByteArray owner;
    QByteArray user;
    QByteArray fileKey;
    if (encrypted) {
        const QByteArray ownerKey = md5(padded("owner-secret")).left(5);
        owner = rc4(ownerKey, padded(userPassword.toLatin1()));
        // The permissions enter the hash as four bytes, lowest first: -4 gives FC FF FF FF. The
        // same value must stand in /P, or a reader derives another key.
        QByteArray p(4, '\0');
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<char>((static_cast<quint32>(permissions) >> (8 * i)) & 0xFF);
        fileKey = md5(padded(userPassword.toLatin1()) + owner + p + id).left(5);
        user = rc4(fileKey, padding);
    }
    const auto encrypt = [&](int number, const QByteArray& data) {
        if (!encrypted)
            return data;
        QByteArray key = fileKey;
        key.append(static_cast<char>(number & 0xFF));
        key.append(static_cast<char>((number >> 8) & 0xFF));
        key.append(static_cast<char>((number >> 16) & 0xFF));
        // The two zero bytes are the generation number, matching the "0 obj" written for each
        // object.
        key.append('\0').append('\0');
        return rc4(md5(key).left(10), data);
    };

    // Objects: 1 catalog, 2 pages, 3 font, 4 content, 5 encryption, 6... the pages.
    QByteArray content = "BT /F1 10 Tf\n";
    // Baselines run 800, 786, 772 and so on; the 58th line sits at 2, and further ones fall below
    // the page.
    double y = 800;
    for (const QString& line : lines) {
        content += "1 0 0 1 50 " + QByteArray::number(y) + " Tm (" + escapedString(line) + ") Tj\n";
        y -= 14;
    }
    content += "ET\n";
    // The 4 must remain this object's number, since the key depends on it.
    const QByteArray stream = encrypt(4, content);

    QList<QByteArray> objects;
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (int p = 0; p < pages; ++p)
        kids += QByteArray::number(6 + p) + " 0 R ";
    objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    objects.append("<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream +
                   "\nendstream");
    // Written even without a password, with /O and /U empty and no trailer reference, so that
    // pages start at object 6 either way.
    objects.append("<< /Filter /Standard /V 1 /R 2 /O <" + owner.toHex() + "> /U <" + user.toHex() + "> /P " +
                   QByteArray::number(permissions) + " >>");
    for (int p = 0; p < pages; ++p) {
        // A nesting of 3 gives /Deep [[[]]], in the first page's dictionary only.
        const QByteArray deep = p == 0 && nesting > 0
                                    ? " /Deep " + QByteArray(nesting, '[') + QByteArray(nesting, ']')
                                    : QByteArray();
        objects.append(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> "
            ">> /Contents 4 0 R" +
            deep + " >>");
    }

    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's number.
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Entries must be exactly 20 bytes, as readers compute their positions; the first object, at
    // offset 15, becomes 0000000015.
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R";
    if (encrypted)
        out += " /Encrypt 5 0 R";
    // The first ID must be the one hashed into the file key.
    out += " /ID [<" + id.toHex() + "> <" + id.toHex() + ">] >>\nstartxref\n" + QByteArray::number(xref) +
           "\n%%EOF\n";
    return out;
}

} // namespace tallyfox::test
