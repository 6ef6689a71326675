// The platform stream against a plain byte vector doing the same work: one million doubles and
// one hundred thousand short texts, written and read back.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "tmtyp/stream.h"
#include "utb/trmstring.h"

namespace {

// Each benchmark has a stream form and a vector form that move the same values, so their times can
// be set side by side. The write loops make a fresh store in each iteration, so growing and
// releasing it is part of the time. The read loops fill one store before timing starts and go
// through it again from the beginning in each iteration, adding up what they read so that the
// compiler cannot drop the reads. The item count is the iterations times the values, which gives a
// rate per value.
constexpr int kDoubles = 1000000;
constexpr int kTexts = 100000;

// The caller holds the reference and has to end it with Release().
ITrmStream* NewStream() {
    ITrmStream* stream = nullptr;
    trmCreateStream(&stream, 0);
    return stream;
}

// Makes "Item 0" to "Item 99999", so the texts are 6 to 10 characters long. The benchmarks call it
// before their timed loops, which keeps the formatting out of the times.
std::vector<TrmStringW> ShortTexts() {
    std::vector<TrmStringW> texts;
    for (int i = 0; i < kTexts; ++i) {
        TrmStringW text;
        text.Format(u"Item %d", i);
        texts.push_back(text);
    }
    return texts;
}

// Appends at the end and lets the vector grow geometrically, as a byte store written value by
// value should: a resize per value would measure the growth step, not the store.
void AppendBytes(std::vector<char>& bytes, const void* data, std::size_t count) {
    const char* first = static_cast<const char*>(data);
    bytes.insert(bytes.end(), first, first + count);
}

// Stores the object's own bytes, so T must be trivially copyable; here it is double or unsigned.
template <class T>
void Append(std::vector<char>& bytes, const T& value) {
    AppendBytes(bytes, &value, sizeof value);
}

// Reads by memcpy because `at` need not be aligned for T: "Item 10" takes 4 + 7 * 2 = 18 bytes,
// which puts the next count at an offset that is no multiple of 4. The caller keeps `at` plus the
// size of T within the bytes.
template <class T>
void Take(const std::vector<char>& bytes, std::size_t& at, T& value) {
    std::memcpy(&value, bytes.data() + at, sizeof value);
    at += sizeof value;
}

void WriteDoublesStream(benchmark::State& state) {
    for (auto _ : state) {
        ITrmStream* stream = NewStream();
        for (int i = 0; i < kDoubles; ++i)
            stream->writeDouble(i * 0.5);
        benchmark::DoNotOptimize(stream);
        stream->Release();
    }
    state.SetItemsProcessed(state.iterations() * kDoubles);
}
BENCHMARK(WriteDoublesStream)->Unit(benchmark::kMillisecond);

void WriteDoublesVector(benchmark::State& state) {
    for (auto _ : state) {
        // Made inside the loop, so growth from empty is timed here as it is for the new stream.
        std::vector<char> bytes;
        for (int i = 0; i < kDoubles; ++i)
            Append(bytes, i * 0.5);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kDoubles);
}
BENCHMARK(WriteDoublesVector)->Unit(benchmark::kMillisecond);

// Read through the interface, as the plug-ins read, or through the platform's own stream class:
// either way a number read is inline, a copy from the stream's read window.
template <class Stream>
Stream* Reader(ITrmStream* stream) {
    // The test must be made at compile time: for TrmMemStream the first return would be a
    // conversion from the interface to the derived class, which does not compile.
    if constexpr (std::is_same_v<Stream, ITrmStream>)
        return stream;
    else
        return TrmMemStream::Of(stream);
}

template <class Stream>
void ReadDoublesStream(benchmark::State& state) {
    ITrmStream* stream = NewStream();
    for (int i = 0; i < kDoubles; ++i)
        stream->writeDouble(i * 0.5);
    Stream* reader = Reader<Stream>(stream);
    for (auto _ : state) {
        // The previous iteration left the position behind the last value, so it has to go back to
        // the first one.
        reader->seek(0, -1);
        double sum = 0;
        for (int i = 0; i < kDoubles; ++i) {
            double value = 0;
            reader->readDouble(value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    stream->Release();
    state.SetItemsProcessed(state.iterations() * kDoubles);
}
// Name() gives the report a name without the template argument, so the two instantiations of one
// body stay easy to tell apart.
BENCHMARK(ReadDoublesStream<ITrmStream>)->Name("ReadDoublesStream")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadDoublesStream<TrmMemStream>)->Name("ReadDoublesPlatformStream")->Unit(benchmark::kMillisecond);

void ReadDoublesVector(benchmark::State& state) {
    std::vector<char> bytes;
    for (int i = 0; i < kDoubles; ++i)
        Append(bytes, i * 0.5);
    for (auto _ : state) {
        // Starting again at offset 0 is the vector's counterpart of the stream's seek.
        std::size_t at = 0;
        double sum = 0;
        for (int i = 0; i < kDoubles; ++i) {
            double value = 0;
            Take(bytes, at, value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDoubles);
}
BENCHMARK(ReadDoublesVector)->Unit(benchmark::kMillisecond);

void WriteTextsStream(benchmark::State& state) {
    const std::vector<TrmStringW> texts = ShortTexts();
    for (auto _ : state) {
        ITrmStream* stream = NewStream();
        for (const TrmStringW& text : texts)
            stream->writeString(text);
        benchmark::DoNotOptimize(stream);
        stream->Release();
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(WriteTextsStream)->Unit(benchmark::kMillisecond);

void WriteTextsVector(benchmark::State& state) {
    const std::vector<TrmStringW> texts = ShortTexts();
    for (auto _ : state) {
        std::vector<char> bytes;
        for (const TrmStringW& text : texts) {
            // A text is stored as its character count and then the characters without a
            // terminator: "Item 7" takes 4 + 6 * 2 = 16 bytes.
            const auto count = static_cast<unsigned>(text.GetLength());
            Append(bytes, count);
            AppendBytes(bytes, text.GetString(), count * sizeof(WCHAR));
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(WriteTextsVector)->Unit(benchmark::kMillisecond);

template <class Stream>
void ReadTextsStream(benchmark::State& state) {
    ITrmStream* stream = NewStream();
    for (const TrmStringW& text : ShortTexts())
        stream->writeString(text);
    Stream* reader = Reader<Stream>(stream);
    for (auto _ : state) {
        reader->seek(0, -1);
        std::size_t total = 0;
        TrmStringW text;
        for (int i = 0; i < kTexts; ++i) {
            reader->readString(text);
            total += static_cast<std::size_t>(text.GetLength());
        }
        benchmark::DoNotOptimize(total);
    }
    stream->Release();
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(ReadTextsStream<ITrmStream>)->Name("ReadTextsStream")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadTextsStream<TrmMemStream>)->Name("ReadTextsPlatformStream")->Unit(benchmark::kMillisecond);

void ReadTextsVector(benchmark::State& state) {
    std::vector<char> bytes;
    for (const TrmStringW& text : ShortTexts()) {
        const auto count = static_cast<unsigned>(text.GetLength());
        Append(bytes, count);
        AppendBytes(bytes, text.GetString(), count * sizeof(WCHAR));
    }
    for (auto _ : state) {
        std::size_t at = 0;
        std::size_t total = 0;
        // Kept across the inner loop, so assign() can reuse the capacity it already has.
        std::u16string text;
        for (int i = 0; i < kTexts; ++i) {
            unsigned count = 0;
            Take(bytes, at, count);
            // The characters can be read in place because each record takes 4 + 2 * count bytes,
            // so `at` stays even.
            text.assign(reinterpret_cast<const char16_t*>(bytes.data() + at), count);
            at += count * sizeof(WCHAR);
            total += text.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(ReadTextsVector)->Unit(benchmark::kMillisecond);

}  // namespace
