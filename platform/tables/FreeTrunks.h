#pragma once
// The free list of a damaged SQLite file read from its own pages, where the file's header no
// longer names it (page 1 lost, its fields zeroed or garbled). A trunk page of the list begins
// with the next trunk's number and a count, then names that many free pages; SQLite writes those
// bytes, so a trunk stays what it is when page 1 is lost, while the pages it names keep what they
// held before they were freed (deleted rows, whole subtrees of them) and read as b-tree pages.
//
// A page reads as a trunk when its next trunk is none or a page of the file, its count fits the
// page, and the pages it names lie in the file, each once. The list is the chains of such pages
// that no other trunk names as a free page (a trunk freed and listed keeps its old bytes), each
// followed to its end. A b-tree page never reads so (its first byte is its type, so its "next
// trunk" lies far beyond any file); a tree that reaches a page outranks the list all the same.
#include <cstdint>
#include <vector>

#include "platform/tables/FileImage.h"

namespace platform::tables {

// Per page (index 0 unused): whether the list found names it, trunks included.
std::vector<bool> freePagesFromTrunks(const FileImage& image);

} // namespace platform::tables
