#pragma once

#include <cstddef>
#include <memory>

namespace lorvik::filter {

// A table of N entries that each thread has for itself, made on the thread's first call: the caller's
// own type (a struct local to the function) keeps tables of different callers apart.
//
// A thread_local array instead would lie in the program's static TLS block, which the C library
// copies into every thread of the process as the thread starts, used or not: the browser engine
// runs some thirty threads, and only one or two of them ever filter a request.
template <typename Entry, std::size_t N>
Entry *perThreadTable()
{
    thread_local std::unique_ptr<Entry[]> table;
    if (!table)
        table = std::make_unique<Entry[]>(N);
    return table.get();
}

} // namespace lorvik::filter
