// What telling the input's text encoding costs: a 100 MB statement read by the intake, once with
// the detection and once with the encoding given (as the batch converter's --input-encoding
// gives it, which skips the detection). ASCII and UTF-8 are told in one pass over the bytes;
// 8-bit text of another encoding takes a second pass, over its bytes above 127 only.

#include "core/base/TextEncoding.h"
#include "core/prefs/ZuPrefs.h"
#include "core/session/Intake.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype inputSize = 100 * 1024 * 1024;

enum Kind : int { ascii = 0, utf8 = 1, windows1252 = 2 };

// A bank QIF statement of about 100 MB; one description in eight holds an accented letter in
// the encoding of its kind.
QByteArray statement(Kind kind)
{
    const QByteArray accented = kind == utf8          ? QByteArray("Caf\xC3\xA9 M\xC3\xBCller")
                                : kind == windows1252 ? QByteArray("Caf\xE9 M\xFCller")
                                                      : QByteArray("Cafe Muller");
    QByteArray bytes = "!Type:Bank\n";
    bytes.reserve(inputSize + 200);
    for (int i = 0; bytes.size() < inputSize; ++i) {
        bytes +=
            "D3/" + QByteArray::number(i % 28 + 1) + "/2024\nT-" + QByteArray::number(i % 997) + ".25\nP";
        bytes += i % 8 == 0 ? accented : QByteArray("GROCERY STORE 1234 SPRINGFIELD");
        bytes += "\nMCard purchase\n^\n";
    }
    return bytes;
}

class Fixture {
public:
    Fixture() : m_store(ZuPrefs::inMemory({}))
    {
        gPrefs = m_store.get();
        for (Kind kind : {ascii, utf8, windows1252}) {
            QFile file(path(kind));
            if (file.open(QIODevice::WriteOnly))
                file.write(statement(kind));
        }
    }
    QString path(Kind kind) const { return m_folder.filePath(u"statement-%1.qif"_s.arg(int(kind))); }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<ZuPrefs> m_store;
};

Fixture& fixture()
{
    static Fixture made;
    return made;
}

void read(benchmark::State& state, bool detect)
{
    const Kind kind = Kind(state.range(0));
    const QString path = fixture().path(kind);
    Input input;
    if (!detect)
        input.encodingGiven = kind == utf8          ? TextEncoding::utf8
                              : kind == windows1252 ? TextEncoding::windows1252
                                                    : TextEncoding::macRoman;
    for (auto _ : state) {
        if (intake::readFile(path, input)) {
            state.SkipWithError("not read");
            return;
        }
        benchmark::DoNotOptimize(input.bytes());
        input.release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * inputSize);
}

void BM_readWithDetection(benchmark::State& state)
{
    read(state, true);
}

void BM_readWithEncodingGiven(benchmark::State& state)
{
    read(state, false);
}

// The detection alone, over the bytes in memory.
void BM_detectEncoding(benchmark::State& state)
{
    const QByteArray bytes = statement(Kind(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(detectEncoding(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

} // namespace

BENCHMARK(BM_detectEncoding)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_readWithEncodingGiven)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_readWithDetection)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
