#pragma once
// A device seen only through its parameter tree: groups and parameters in a table, raw values
// in a cache, every write and group read recorded.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kalvero/devices/Device.h"
#include "kalvero/model/Slownik.h"

namespace kalvero::test {

class TFakeParamDevice : public TSlownik {
public:
    struct TEntry {
        // Kinds 1 and 3 only log a read in ReadParam, and WriteParam accepts only kind 2.
        int kind = 2; // 1 group, 2 parameter, 3 hidden group, 4 hidden parameter
        std::string name;
        double raw = 0;
        int decimals = 0;
        std::string unit;
        std::string pickList; // CR-separated; empty for a number
        bool readOnly = false;
        double max = 1e9;
    };

    // step defaults to 0 and is only handed back by ParamName for the index 1000000.
    TFakeParamDevice(const char* name, int kindCode, int step = 0) : TSlownik(name, "", kindCode), step_(step) {}

    void Add(int index, int kind, std::string name, double raw = 0, int decimals = 0, std::string unit = {},
             std::string pickList = {}, bool readOnly = false, double max = 1e9)
    {
        // A second Add at the same index replaces the earlier entry.
        entries_[index] = TEntry{kind, std::move(name), raw, decimals, std::move(unit), std::move(pickList), readOnly, max};
    }
    TEntry& At(int index) { return entries_.at(index); }

    // Rejected writes never reach this list, so it holds only changes that took effect.
    std::vector<std::pair<int, double>> writes; // (index, raw) of every accepted write
    std::vector<int> groupReads;

    int ParamName(int index, std::string& text) override
    {
        if (index == 1000000)
            return step_;
        auto it = entries_.find(index);
        if (it == entries_.end())
            return 0;
        text = it->second.name;
        return it->second.kind;
    }
    void ReadParam(int index, std::string& text, std::string* list) override
    {
        text.clear();
        if (list)
            list->clear();
        // A negative index names the same entry as its positive one but changes what goes into
        // `list`.
        auto it = entries_.find(index < 0 ? -index : index);
        if (it == entries_.end())
            return;
        const TEntry& e = it->second;
        // Groups leave `text` empty; the index is recorded as passed, sign included.
        if (e.kind == 1 || e.kind == 3) {
            groupReads.push_back(index);
            return;
        }
        if (!e.pickList.empty()) {
            text = Entry(e, int(e.raw));
            // For a pick-list entry only a negative index fills `list`, with the whole pick list.
            // A positive index gets the unit below, and a negative numeric one gets an empty list.
            if (index < 0 && list)
                *list = e.pickList;
        } else {
            char buf[64];
            // For example, raw 215 with 1 decimal prints as "21.5", and raw 200 as "20.0".
            std::snprintf(buf, sizeof buf, "%.*f", e.decimals, e.raw / std::pow(10.0, e.decimals));
            text = buf;
        }
        if (index > 0 && list)
            *list = e.unit;
    }
    int WriteParam(int index, const char* text, std::string& message) override
    {
        auto it = entries_.find(index);
        if (it == entries_.end() || it->second.kind != 2)
            return FinishWrite(wsImpossible, message);
        TEntry& e = it->second;
        if (e.readOnly)
            return FinishWrite(wsReadOnly, message);
        // -1 marks a text that matched no pick entry or failed to parse; the limits check below
        // reports it as wsLimits.
        double raw = -1;
        if (!e.pickList.empty()) {
            // The search stops at the first empty entry. The last match wins, and its position
            // becomes the raw value.
            for (int n = 0; !Entry(e, n).empty(); ++n)
                if (Entry(e, n) == text)
                    raw = n;
        } else {
            double v = 0;
            if (ParseWriteNumber(text, v))
                raw = std::round(v * std::pow(10.0, e.decimals));
        }
        if (raw < 0 || raw > e.max)
            return FinishWrite(wsLimits, message);
        e.raw = raw;
        writes.emplace_back(index, raw);
        return FinishWrite(wsWritten, message);
    }

private:
    // Returns the n-th CR-separated item, or empty past the end. With "Wył\rZał\rAuto", n = 1
    // skips past the first CR and yields "Zał", while n = 3 hits npos and yields "".
    static std::string Entry(const TEntry& e, int n)
    {
        size_t pos = 0;
        for (int i = 0; i < n; ++i) {
            pos = e.pickList.find('\r', pos);
            if (pos == std::string::npos)
                return {};
            ++pos;
        }
        return e.pickList.substr(pos, e.pickList.find('\r', pos) - pos);
    }

    std::map<int, TEntry> entries_;
    int step_;
};

} // namespace kalvero::test
