/*
 * Checks reading and writing of property lists as QVariant trees, in the binary and the XML form.
 * Values go through the writer and back through the reader, and are compared with plist::identical
 * because QVariant's own equality mixes kinds; libplist reads the binary form as an independent
 * judge. Further tests feed damaged files, set bounds on depth, objects and bytes, and read single
 * dictionary entries, which must agree with the list read whole. Damaged lists are read from the
 * test data folder, and the application's own list from its Qt resources.
 */
#include "core/base/PropertyList.h"

#include "core/base/InfoPlist.h"
#include "support/PropertyListValues.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cmath>
#include <limits>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;
using plist::Uid;

namespace {

// Every record kind, with the values that break naive writers: the ends of the integer range,
// integers that need each width, text beyond ASCII, dates outside libplist's 1932-2069.
const QVariantList& everyKind()
{
    // Built on the first call and then shared, so callers must leave it unchanged. A kind or edge
    // value added here is covered by the binary round trip without further code.
    static const QVariantList values = {
        QVariant(u""_s),
        QVariant(u"plain ascii"_s),
        QVariant(u"caf\u00e9 \u20ac \U0001F600"_s),
        QVariant(u"fifteen chars!!"_s), // the first length written with a separate count
        QVariant(qint64(0)),
        QVariant(qint64(255)),
        QVariant(qint64(256)),
        QVariant(qint64(65536)),
        QVariant(qint64(4294967296)),
        QVariant(qint64(-1)),
        QVariant(std::numeric_limits<qint64>::min()),
        QVariant(std::numeric_limits<qint64>::max()),
        QVariant(true),
        QVariant(false),
        QVariant(0.0),
        QVariant(-0.1),
        QVariant(1e300),
        QVariant(std::numeric_limits<double>::infinity()),
        QVariant(QByteArray()),
        QVariant(QByteArray("\0\x01\xff", 3)),
        QVariant(utc(2001, 1, 1)),
        QVariant(utc(1900, 1, 1, 12, 0, 0, 250)),
        QVariant(utc(2100, 6, 30, 23, 59, 59)),
        QVariant(utc(1969, 12, 31, 23, 59, 59, 999)),
        QVariant(QVariantList{}),
        QVariant(QVariantMap{}),
        QVariant(QVariantList{qint64(1), u"1"_s, true, 1.0}),
        QVariant(QVariantMap{{u"nested"_s, QVariantMap{{u"deeper"_s, QVariantList{QVariantMap{}}}}}}),
    };
    return values;
}

} // namespace

TEST(PropertyList, everyKindComesBackIdenticalFromTheBinaryForm)
{
    // An empty byte array is how the writer reports a value it cannot store, so it is ruled out
    // before parsing. The failure text gives both values, since a changed kind is easily missed in
    // a bare comparison.
    for (const QVariant& value : everyKind()) {
        const QByteArray bytes = plist::toBinary(value);
        ASSERT_FALSE(bytes.isEmpty()) << describe(value).toStdString();
        const auto back = plist::parse(bytes);
        ASSERT_TRUE(back.has_value()) << describe(value).toStdString();
        EXPECT_TRUE(plist::identical(*back, value))
            << describe(value).toStdString() << " came back as " << describe(*back).toStdString();
    }
}

// A mistake made alike in our writer and our reader would cancel out in a round trip. A second
// reader brings it to light.
TEST(PropertyList, ourBinaryFormIsReadByLibplistToo)
{
    const QVariantMap value{{u"n"_s, qint64(-5)},
                            {u"s"_s, u"caf\u00e9"_s},
                            {u"b"_s, true},
                            {u"r"_s, 2.5},
                            {u"d"_s, QByteArray("xy")},
                            {u"u"_s, QVariant::fromValue(Uid{300})},
                            {u"l"_s, QVariantList{u"a"_s, u"a"_s}}};
    const QByteArray bytes = plist::toBinary(value);
    plist_t root = nullptr;
    // The root stays null if libplist cannot read the bytes, and the calls below need a real node,
    // hence the ASSERT.
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    ASSERT_NE(root, nullptr);
    // The getter hands out the 64 bits as unsigned, so -5 arrives as 2^64 - 5. The cast back to
    // qint64 restores the sign.
    uint64_t n = 0;
    plist_get_uint_val(plist_dict_get_item(root, "n"), &n);
    EXPECT_EQ(qint64(n), -5);
    char* s = nullptr;
    plist_get_string_val(plist_dict_get_item(root, "s"), &s);
    EXPECT_EQ(QString::fromUtf8(s), u"caf\u00e9"_s);
    // The getter allocates this copy and leaves it to the caller, unlike the nodes from
    // plist_dict_get_item, which belong to the tree.
    free(s);
    uint64_t uid = 0;
    plist_get_uid_val(plist_dict_get_item(root, "u"), &uid);
    EXPECT_EQ(uid, 300u);
    // The list holds the same text twice; it must keep both places even when equal strings are
    // stored as one object.
    EXPECT_EQ(plist_array_get_size(plist_dict_get_item(root, "l")), 2u);
    // Frees the whole tree, including the nodes looked up above, so this has to come last.
    plist_free(root);
}

TEST(PropertyList, xmlListsAreReadWithTheirKinds)
{
    // Covers the spellings a reader can trip over: an escaped ampersand, a hexadecimal integer,
    // data with line breaks and indentation around it, and an empty array.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>text</key><string>a &amp; b</string>
    <key>count</key><integer>-12</integer>
    <key>hex</key><integer>0x1F</integer>
    <key>big</key><integer>18446744073709551615</integer>
    <key>ratio</key><real>0.5</real>
    <key>yes</key><true/>
    <key>no</key><false/>
    <key>when</key><date>2024-02-29T12:30:00Z</date>
    <key>bytes</key><data>
        AAH/
    </data>
    <key>ref</key><dict><key>CF$UID</key><integer>7</integer></dict>
    <key>list</key><array><string>x</string><array/></array>
</dict>
</plist>)";
    const auto value = plist::parse(xml);
    ASSERT_TRUE(value.has_value());
    // The largest unsigned value, 2^64 - 1, has the same 64 bits as -1 and is read as that. A
    // dictionary whose one key is CF$UID becomes a Uid instead of a map, and the blanks around the
    // base64 text do not count as data.
    const QVariantMap expected{
        {u"text"_s, u"a & b"_s},
        {u"count"_s, qint64(-12)},
        {u"hex"_s, qint64(31)},
        {u"big"_s, qint64(-1)}, // libplist writes negative integers unsigned
        {u"ratio"_s, 0.5},
        {u"yes"_s, true},
        {u"no"_s, false},
        {u"when"_s, utc(2024, 2, 29, 12, 30).toLocalTime()},
        {u"bytes"_s, QByteArray("\x00\x01\xff", 3)},
        {u"ref"_s, QVariant::fromValue(Uid{7})},
        {u"list"_s, QVariantList{u"x"_s, QVariantList{}}},
    };
    EXPECT_TRUE(plist::identical(*value, expected)) << plist::toXml(*value).toStdString();
}

// The negative integer is the delicate value: it is written unsigned, so the reader has to turn it
// back into -3. The text "<&>" consists of nothing but characters that XML needs escaped.
TEST(PropertyList, xmlWrittenThroughLibplistReadsBack)
{
    const QVariantMap value{{u"negative"_s, qint64(-3)},
                            {u"date"_s, utc(2020, 5, 17, 8, 0).toLocalTime()},
                            {u"flag"_s, false},
                            {u"list"_s, QVariantList{u"<&>"_s}}};
    const auto back = plist::parse(plist::toXml(value));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(plist::identical(*back, value));
}

// Each of these is broken in one way; the reader must say no, and quickly.
TEST(PropertyList, brokenListsAreRefused)
{
    // The names state the fault of each file: references that loop or point outside, sizes larger
    // than the file, kinds a property list value cannot have, and XML that is malformed or nested
    // too deeply.
    const char* const files[] = {
        "list-shared-blowup.bplist",
        "list-cycle.bplist",
        "list-null.bplist",
        "list-set.bplist",
        "list-ref-out-of-range.bplist",
        "list-string-past-end.bplist",
        "list-count-too-large.bplist",
        "list-table-outside.bplist",
        "list-key-not-a-string.bplist",
        "list-integer-beyond-64-bits.bplist",
        "truncated.bplist",
        "xml-unclosed.xml",
        "xml-deep.xml",
        "xml-bad-integer.xml",
        "xml-two-roots.xml",
        "xml-key-outside-dict.xml",
        "xml-bad-base64.xml",
    };
    for (const char* file : files) {
        const QByteArray bytes =
            test::readFile(test::dataPath(u"prefs/refused/"_s + QString::fromLatin1(file)));
        // A missing file would yield no bytes and be refused as well, which would pass for the
        // wrong reason.
        ASSERT_FALSE(bytes.isEmpty()) << file;
        EXPECT_FALSE(plist::parse(bytes).has_value()) << file;
    }
}

TEST(PropertyList, limitsBoundDepthObjectsAndSize)
{
    // Ten lists around one string: with the root at depth 0 the string sits at depth 10. A bound
    // of 10 therefore just admits it and 9 does not.
    QVariant nested = u"bottom"_s;
    for (int i = 0; i < 10; ++i)
        nested = QVariantList{nested};
    const QByteArray deep = plist::toBinary(nested);

    plist::Limits limits;
    limits.maxDepth = 10;
    EXPECT_TRUE(plist::parse(deep, limits).has_value());
    limits.maxDepth = 9;
    EXPECT_FALSE(plist::parse(deep, limits).has_value());

    // One string shared by a hundred places counts a hundred times.
    const QByteArray shared = plist::toBinary(QVariantList(100, u"same"_s));
    // Back to the defaults, so that each bound is tested by itself.
    limits = {};
    // The list itself counts too: 1 + 100 strings make 101.
    limits.maxObjects = 101;
    EXPECT_TRUE(plist::parse(shared, limits).has_value());
    limits.maxObjects = 100;
    EXPECT_FALSE(plist::parse(shared, limits).has_value());

    limits = {};
    // One byte less than the data, so only the size bound can be the reason for refusal.
    limits.maxBytes = shared.size() - 1;
    EXPECT_FALSE(plist::parse(shared, limits).has_value());
}

TEST(PropertyList, sharedObjectsAreReadOnceNotCopied)
{
    // Forty levels of an array holding the next one twice: 2^40 values if expanded.
    const QByteArray bomb = test::readFile(test::dataPath(u"prefs/refused/list-shared-blowup.bplist"_s));
    ASSERT_FALSE(bomb.isEmpty());
    plist::Limits limits;
    // With the default bounds this same file is refused, as the test of broken lists shows.
    // Lifting the object bound leaves the reader's own sharing as the only thing that keeps the
    // work small.
    limits.maxObjects = std::numeric_limits<qsizetype>::max();
    // Even without an object bound the reader stays linear in the file: every object is read
    // once and the copies share it.
    const auto value = plist::parse(bomb, limits);
    ASSERT_TRUE(value.has_value());
    // Looks at the top level only. Comparing or printing the whole value would walk all 2^40
    // places and not finish.
    EXPECT_EQ(value->toList().size(), 2);
}

TEST(PropertyList, normalizedTurnsQtKindsIntoRecordKinds)
{
    struct Case {
        QVariant in;
        QVariant out;
    };
    // Narrower numbers widen to qint64 or double, a QDate becomes the start of that day in local
    // time, and a hash becomes a map. The last row shows that the conversion reaches values nested
    // inside lists and maps.
    const Case cases[] = {
        {QVariant(int(-7)), QVariant(qint64(-7))},
        {QVariant(uint(7)), QVariant(qint64(7))},
        {QVariant(float(0.5f)), QVariant(0.5)},
        {QVariant(QStringList{u"a"_s, u"b"_s}), QVariant(QVariantList{u"a"_s, u"b"_s})},
        {QVariant(QDate(2024, 1, 31)), QVariant(QDate(2024, 1, 31).startOfDay())},
        {QVariant(QVariantHash{{u"k"_s, int(1)}}), QVariant(QVariantMap{{u"k"_s, qint64(1)}})},
        {QVariant(QVariantList{QVariantMap{{u"n"_s, short(3)}}}),
         QVariant(QVariantList{QVariantMap{{u"n"_s, qint64(3)}}})},
    };
    for (const Case& c : cases) {
        const auto out = plist::normalized(c.in);
        ASSERT_TRUE(out.has_value()) << describe(c.in).toStdString();
        EXPECT_TRUE(plist::identical(*out, c.out)) << describe(c.in).toStdString();
    }
    // One value that cannot be stored spoils everything around it: a list or map holding an
    // invalid variant or a URL is refused as a whole, not stored with a gap.
    const QVariant unstorable[] = {QVariant(QUrl(u"https://example.org"_s)), QVariant(),
                                   QVariant(QDateTime()), QVariant(QVariantList{QVariant()}),
                                   QVariant(QVariantMap{{u"k"_s, QVariant(QUrl())}})};
    for (const QVariant& value : unstorable)
        EXPECT_FALSE(plist::normalized(value).has_value()) << describe(value).toStdString();
}

TEST(PropertyList, identicalTellsKindsApart)
{
    // QVariant converts between numeric kinds before comparing, so a flag that came back as the
    // number 1 would go unnoticed.
    EXPECT_TRUE(QVariant(true) == QVariant(qint64(1))); // why the store's tests need identical()
    EXPECT_FALSE(plist::identical(QVariant(true), QVariant(qint64(1))));
    EXPECT_FALSE(plist::identical(QVariant(qint64(1)), QVariant(1.0)));
    EXPECT_FALSE(plist::identical(QVariantList{true}, QVariantList{qint64(1)}));
    // A NaN is unequal to itself under ==, but identical() has to accept it, or a stored NaN could
    // never be confirmed. For dates the instant counts, not whether it is given in UTC or local
    // time.
    EXPECT_TRUE(plist::identical(QVariant(std::nan("")), QVariant(std::nan(""))));
    EXPECT_TRUE(plist::identical(QVariant(utc(2020, 1, 1)), QVariant(utc(2020, 1, 1).toLocalTime())));
}

// Reading one entry is a second path through the same data, so its answers are held against the
// map the bytes were written from.
TEST(PropertyList, oneEntryOfADictionaryReadsAsTheWholeListHasIt)
{
    QVariant deep = u"bottom"_s;
    for (int i = 0; i < 10; ++i)
        deep = QVariantList{deep};
    // The key "text" also occurs in a dictionary inside "list", with the value true. Asking for
    // "text" must give the root's string, so a match at a deeper level does not count.
    const QVariantMap whole{
        {u"text"_s, u"caf\u00e9"_s},
        {u"\u00e9t\u00e9"_s, 2.5}, // a key beyond ASCII
        {u"list"_s, QVariantList{qint64(1), QVariantMap{{u"text"_s, true}}, u"caf\u00e9"_s}},
        {u"deep"_s, deep},
    };
    for (const QByteArray& bytes : {plist::toBinary(whole), plist::toXml(whole)}) {
        ASSERT_FALSE(bytes.isEmpty());
        for (auto it = whole.cbegin(); it != whole.cend(); ++it) {
            const auto entry = plist::parseEntry(bytes, it.key());
            ASSERT_TRUE(entry.has_value()) << it.key().toStdString();
            EXPECT_TRUE(plist::identical(*entry, it.value())) << it.key().toStdString();
        }
        // Keys match only in full and in the same case: "tex" is a mere beginning of "text", and
        // "Text" differs in one capital.
        for (const QString& key : {u"absent"_s, u"tex"_s, u"Text"_s, u""_s})
            EXPECT_FALSE(plist::parseEntry(bytes, key).has_value()) << key.toStdString();
        // The entry's nesting counts from the root, as in the whole list.
        plist::Limits limits;
        // The dictionary adds a level to the ten lists, putting the string at depth 11. If
        // counting began at the entry, 10 would be enough and the first check would fail.
        limits.maxDepth = 10;
        EXPECT_FALSE(plist::parseEntry(bytes, u"deep"_s, limits).has_value());
        limits.maxDepth = 11;
        EXPECT_TRUE(plist::parseEntry(bytes, u"deep"_s, limits).has_value());
    }
    // A root that is a list has no entries, even if it contains the text asked for. Eight bytes of
    // header alone hold no list either.
    EXPECT_FALSE(plist::parseEntry(plist::toBinary(QVariantList{u"text"_s}), u"text"_s).has_value());
    EXPECT_FALSE(plist::parseEntry(QByteArray("bplist00"), u"text"_s).has_value());

    // A broken value is refused when it is asked for, and only then: the whole list is refused.
    QByteArray broken = plist::toBinary(QVariantMap{{u"bad"_s, u"y"_s}, {u"good"_s, u"x"_s}});
    // In the binary form 0x51 marks an ASCII string of length one, so these two bytes are the
    // value of "bad". The search must succeed, as an index of -1 could not be written to below.
    const qsizetype y = broken.indexOf(QByteArray("\x51y", 2));
    ASSERT_GE(y, 0);
    // Overwriting the byte in place keeps the length and all offsets valid, so this one object is
    // the only thing damaged.
    broken[y] = '\x0c'; // a marker of no kind
    EXPECT_FALSE(plist::parse(broken).has_value());
    EXPECT_FALSE(plist::parseEntry(broken, u"bad"_s).has_value());
    // Succeeds because the damaged neighbour is never decoded. A caller reading one entry thus
    // learns nothing about the state of the others.
    const auto good = plist::parseEntry(broken, u"good"_s);
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(*good, QVariant(u"x"_s));
}

// Uses the list built into the program instead of a made-up one, so an edit that makes it
// unreadable shows up here.
TEST(PropertyList, theApplicationInfoListStillReads)
{
    QFile file(u":/Info.plist"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto info = plist::parse(file.readAll());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->typeId(), QMetaType::QVariantMap);
    EXPECT_FALSE(info->toMap().isEmpty());
    // Each entry read alone is the entry of the whole list.
    const QVariantMap whole = info->toMap();
    // infoValue() is what the application asks for a single key; its answer has to match the full
    // reading in kind as well as value.
    for (auto it = whole.cbegin(); it != whole.cend(); ++it)
        EXPECT_TRUE(plist::identical(infoValue(it.key()), it.value())) << it.key().toStdString();
    // A key that is not there gives an invalid variant, which a caller can tell from an entry that
    // is empty.
    EXPECT_FALSE(infoValue(u"NoSuchKey"_s).isValid());
}
