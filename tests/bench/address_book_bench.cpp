// What opening and closing an address book costs as the book grows: the file read and sorted for
// the tree, and written back whole when the dialog closes.
#include "app/address_book_model.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace veskar::app {
namespace {

std::vector<BookEntry> people(std::size_t count)
{
    std::vector<BookEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        // Names in no particular order, so the sort has work to do.
        const std::string n = std::to_string((i * 7919) % count);
        entries.push_back(BookEntry{{"Person " + n, "nick" + n, "PC" + n, "person" + n + "@example.org"}});
    }
    return entries;
}

void addressBookDecode(benchmark::State& state)
{
    const std::vector<std::uint8_t> file =
        encodeBook(BookKind::Users, people(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeBook(BookKind::Users, file));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(addressBookDecode)->Arg(100)->Arg(10000);

// Opening the dialog (read, sort) and closing it (atomic replace of the file).
void addressBookOpenAndClose(benchmark::State& state)
{
    char pattern[] = "/tmp/veskar-book-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = made;
    AddressBooks books(folder);
    writeBookFile(BookKind::Users, books.store(BookKind::Users).path(),
                  people(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        AddressBookModel book(books.store(BookKind::Users), {});
        benchmark::DoNotOptimize(book.rowCount());
        book.close();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(addressBookOpenAndClose)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veskar::app
