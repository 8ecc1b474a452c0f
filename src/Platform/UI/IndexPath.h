/*
 * Names positions in sectioned lists and turns one batch of edits into a new arrangement of cells.
 * applyBatch takes the old counts, the old cells and a BatchUpdate. It first checks what can be
 * judged from old positions and section counts, then walks the new sections in order, asks for the
 * row count of each and fills a BatchResult. The inputs are only read, so when a mismatch throws
 * partway the caller still has its old arrangement and must replace it only after a normal return.
 */
#pragma once

#include <algorithm>
#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The defaulted comparison follows the declaration order, so paths sort by section and then by
// row. The maps keyed by IndexPath iterate in that order, and the brace initializers here rely on
// it too; swapping the fields would change both.
struct IndexPath {
    long section = 0;
    long row = 0;
    long item() const { return row; }
    // The arguments come row first while the braces fill the section first: forRow(3, 1) gives
    // section 1, row 3, described as "{1, 3}".
    static IndexPath forRow(long row, long section) { return {section, row}; }
    static IndexPath forItem(long item, long section) { return {section, item}; }
    auto operator<=>(const IndexPath&) const = default;
    std::string description() const { return "{" + std::to_string(section) + ", " + std::to_string(row) + "}"; }
};

// What the platform raises when a table's or collection's updates do not add
// up to what its data source reports (or a data source gives no cell).
class InternalInconsistencyException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The changes of one batch: deletions and reloads name old positions,
// insertions and move destinations new ones.
struct BatchUpdate {
    std::vector<long> deletedSections, insertedSections, reloadedSections;
    std::vector<IndexPath> deleted, inserted, reloaded;
    // In each pair, first is the old position and second the new one. A move inside one section
    // counts as one out and one in, so it leaves that section's total unchanged.
    std::vector<std::pair<IndexPath, IndexPath>> moves;
    bool empty() const {
        return deletedSections.empty() && insertedSections.empty() && reloadedSections.empty() && deleted.empty() &&
               inserted.empty() && reloaded.empty() && moves.empty();
    }
};

// The new arrangement after a batch: how many items each section holds, and
// the cells that were made before it, at their new places.
template <typename Cell>
struct BatchResult {
    // One count per new section, indexed by new section number, inserted and reloaded sections
    // included.
    std::vector<long> counts;
    // Has no entry for an item whose cell was not made yet, so a lookup must expect to miss.
    std::map<IndexPath, std::shared_ptr<Cell>> cells;
    // A reloaded row is listed here although its cell is dropped from cells. Nothing is recorded
    // for places in a new section that was inserted or reloaded as a whole.
    std::map<IndexPath, IndexPath> oldToNew; // rows that survived, where they went
};

// Checks the batch against the data source's new counts as the platform does
// and lays the surviving cells out in their new places; a moved cell keeps
// its object, a reloaded or inserted item has none. Throws
// InternalInconsistencyException on any mismatch.
template <typename Cell>
BatchResult<Cell> applyBatch(const std::vector<long>& oldCounts, const std::map<IndexPath, std::shared_ptr<Cell>>& old,
                             const BatchUpdate& u, long newSectionCount, const std::function<long(long)>& rowsInNewSection,
                             const std::string& rowWord) {
    // Does not return: the code after each check relies on the throw to keep bad positions from
    // being used as vector indexes.
    auto fail = [](const std::string& what) { throw InternalInconsistencyException("Invalid update: " + what); };
    auto has = [](const auto& list, const auto& v) { return std::find(list.begin(), list.end(), v) != list.end(); };
    long oldSections = static_cast<long>(oldCounts.size());
    for (long s : u.deletedSections)
        if (s < 0 || s >= oldSections) fail("attempt to delete section " + std::to_string(s) + ", but there are only " + std::to_string(oldSections) + " sections before the update");
    for (long s : u.reloadedSections)
        if (s < 0 || s >= oldSections) fail("attempt to reload section " + std::to_string(s) + ", but there are only " + std::to_string(oldSections) + " sections before the update");
    // Reloads do not change the total. With 5 old sections, 2 deleted and 1 inserted, the data
    // source must report 5 - 2 + 1 = 4.
    long expectedSections = oldSections - static_cast<long>(u.deletedSections.size()) + static_cast<long>(u.insertedSections.size());
    if (newSectionCount != expectedSections)
        fail("invalid number of sections. The number of sections contained after the update (" + std::to_string(newSectionCount) +
             ") must be equal to the number of sections contained before the update (" + std::to_string(oldSections) +
             "), plus or minus the number of sections inserted or deleted (" + std::to_string(u.insertedSections.size()) +
             " inserted, " + std::to_string(u.deletedSections.size()) + " deleted).");
    // Insertions name new positions, so they are measured against the new section count, which has
    // been confirmed just above.
    for (long s : u.insertedSections)
        if (s < 0 || s >= newSectionCount) fail("attempt to insert section " + std::to_string(s) + " but there are only " + std::to_string(newSectionCount) + " sections after the update");

    // Old sections that survive map in order onto new sections not inserted.
    std::vector<long> newToOld(static_cast<std::size_t>(newSectionCount), -1);
    {
        // Example: old sections 0, 1, 2 with 1 deleted and a new one inserted at 0. New section 0
        // keeps -1, new 1 takes old 0, then old 1 is skipped and new 2 takes old 2, giving {-1, 0,
        // 2}.
        long os = 0;
        for (long ns = 0; ns < newSectionCount; ++ns) {
            if (has(u.insertedSections, ns)) continue;
            while (os < oldSections && has(u.deletedSections, os)) ++os;
            newToOld[static_cast<std::size_t>(ns)] = os++;
        }
    }
    // The index is not checked here, so the section range has to be tested first. The conditions
    // below do that through the order of their || terms.
    auto oldCount = [&](long s) { return oldCounts[static_cast<std::size_t>(s)]; };
    for (const auto& ip : u.deleted)
        if (ip.section < 0 || ip.section >= oldSections || ip.row < 0 || ip.row >= oldCount(ip.section))
            fail("attempt to delete " + rowWord + " " + std::to_string(ip.row) + " from section " + std::to_string(ip.section) + " which only contains " + (ip.section >= 0 && ip.section < oldSections ? std::to_string(oldCount(ip.section)) : std::string("0")) + " " + rowWord + " before the update");
    for (const auto& ip : u.reloaded)
        if (ip.section < 0 || ip.section >= oldSections || ip.row < 0 || ip.row >= oldCount(ip.section))
            fail("attempt to reload " + rowWord + " " + std::to_string(ip.row) + " from section " + std::to_string(ip.section) + " which does not exist before the update");
    // The source is checked in full, like a deletion, but of the destination only the section can
    // be checked yet. Its row has to wait until the new section's count is asked for in the loop
    // below.
    for (const auto& m : u.moves) {
        if (m.first.section < 0 || m.first.section >= oldSections || m.first.row < 0 || m.first.row >= oldCount(m.first.section))
            fail("attempt to move " + rowWord + " at " + m.first.description() + " which does not exist before the update");
        if (has(u.deleted, m.first)) fail("attempt to delete and move the same " + rowWord + " " + m.first.description());
        if (m.second.section < 0 || m.second.section >= newSectionCount)
            fail("attempt to move " + rowWord + " to " + m.second.description() + " which does not exist after the update");
    }
    // Rows are checked section by section below: one that names no section
    // of the new arrangement would be met by none.
    for (const auto& ip : u.inserted)
        if (ip.section < 0 || ip.section >= newSectionCount)
            fail("attempt to insert " + rowWord + " " + std::to_string(ip.row) + " into section " + std::to_string(ip.section) + ", but there are only " + std::to_string(newSectionCount) + " sections after the update");

    // Gives null for a cell that was never made. The returned pointer is a copy, so moving it into
    // the result leaves the caller's map as it was.
    auto oldCell = [&](const IndexPath& ip) -> std::shared_ptr<Cell> {
        auto it = old.find(ip);
        return it == old.end() ? nullptr : it->second;
    };
    BatchResult<Cell> result;
    for (long ns = 0; ns < newSectionCount; ++ns) {
        // The data source is asked once for each new section, in ascending order, and that one
        // answer serves the check, the result and the slots.
        long count = rowsInNewSection(ns);
        long os = newToOld[static_cast<std::size_t>(ns)];
        // An inserted section has no old one (-1), and the test for that comes first so that only
        // real old sections are looked up. In both cases no old row is carried into the section.
        bool wholeFresh = os < 0 || has(u.reloadedSections, os);
        if (os >= 0) {
            long deletedHere = 0, movedOut = 0, insertedHere = 0, movedIn = 0;
            // Each comparison adds 0 or 1. Deletions and moves out are matched by the old section
            // number, insertions and moves in by the new one, as the two can differ after section
            // changes.
            for (const auto& ip : u.deleted) deletedHere += ip.section == os;
            for (const auto& ip : u.inserted) insertedHere += ip.section == ns;
            for (const auto& m : u.moves) {
                movedOut += m.first.section == os;
                movedIn += m.second.section == ns;
            }
            // With 5 old rows, 2 deleted, 1 inserted and 1 moved in, the new count must be 5 - 2 -
            // 0 + 1 + 1 = 5. Reloaded rows do not enter the sum, and a section reloaded as a whole
            // may report a different count.
            long expected = oldCount(os) - deletedHere - movedOut + insertedHere + movedIn;
            if (!has(u.reloadedSections, os) && count != expected)
                fail("invalid number of " + rowWord + " in section " + std::to_string(ns) + ". The number of " + rowWord +
                     " contained in an existing section after the update (" + std::to_string(count) +
                     ") must be equal to the number of " + rowWord + " contained in that section before the update (" +
                     std::to_string(oldCount(os)) + "), plus or minus the number of " + rowWord + " inserted or deleted from that section (" +
                     std::to_string(insertedHere) + " inserted, " + std::to_string(deletedHere) + " deleted) and plus or minus the number of " +
                     rowWord + " moved into or out of that section (" + std::to_string(movedIn) + " moved in, " + std::to_string(movedOut) + " moved out).");
        }
        result.counts.push_back(count);
        if (wholeFresh) continue;
        // Marks the new rows already claimed. Insertions and moves name exact places, so they
        // claim theirs before the remaining rows are spread; otherwise a remaining row could land
        // on a named place.
        std::vector<bool> taken(static_cast<std::size_t>(count), false);
        for (const auto& ip : u.inserted) {
            if (ip.section != ns) continue;
            if (ip.row < 0 || ip.row >= count) fail("attempt to insert " + rowWord + " " + std::to_string(ip.row) + " into section " + std::to_string(ns) + ", but there are only " + std::to_string(count) + " " + rowWord + " in section " + std::to_string(ns) + " after the update");
            if (taken[static_cast<std::size_t>(ip.row)]) fail("attempt to insert or move more than one " + rowWord + " to " + ip.description());
            taken[static_cast<std::size_t>(ip.row)] = true;
        }
        for (const auto& m : u.moves) {
            if (m.second.section != ns) continue;
            if (m.second.row < 0 || m.second.row >= count) fail("attempt to move " + rowWord + " to " + m.second.description() + " which does not exist after the update");
            if (taken[static_cast<std::size_t>(m.second.row)]) fail("attempt to insert or move more than one " + rowWord + " to " + m.second.description());
            taken[static_cast<std::size_t>(m.second.row)] = true;
            // The mapping is recorded even when no cell was made for the row. The source may lie
            // in another old section than the one this new section came from.
            if (auto cell = oldCell(m.first)) result.cells[m.second] = std::move(cell);
            result.oldToNew[m.first] = m.second;
        }
        // The rest of the old section fills the free slots in order.
        long next = 0;
        // Example: four rows, row 1 deleted and one inserted at 0. Slot 0 is taken, so old row 0
        // goes to 1, old 2 to 2 and old 3 to 3.
        for (long r = 0; r < oldCount(os); ++r) {
            IndexPath from{os, r};
            if (has(u.deleted, from)) continue;
            bool moved = false;
            for (const auto& m : u.moves) moved = moved || m.first == from;
            if (moved) continue;
            while (next < count && taken[static_cast<std::size_t>(next)]) ++next;
            // Catches batches whose sums agree but whose rows do not. If row 0 of three is deleted
            // twice, the expected count is 1, yet two rows remain and the second finds no slot.
            if (next >= count) fail("internal row mapping in section " + std::to_string(ns));
            IndexPath to{ns, next};
            taken[static_cast<std::size_t>(next)] = true;
            // A reloaded row still uses up its slot and keeps its mapping; just its old cell is
            // left behind.
            if (auto cell = oldCell(from); cell && !has(u.reloaded, from)) result.cells[to] = std::move(cell);
            result.oldToNew[from] = to;
        }
    }
    return result;
}

} // namespace platform
