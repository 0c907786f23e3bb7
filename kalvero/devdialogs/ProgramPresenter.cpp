/*
 * Holds the state behind the parameter dialog: the devices found among the listed objects, the
 * groups of the current device, the lines of the chosen group and the chosen value, each with its
 * row. Calls go in order: Show lists devices and picks one, ChooseDevice lists its groups by
 * stepping through ParamName indexes, ChooseGroup reads each parameter up to the next group, and
 * ChooseParam fetches the value and its pick list. Apply writes a line's value or recognises a
 * file command; SaveFileBytes and LoadFile move the shown group through the ParamFile format.
 */
#include "kalvero/devdialogs/ProgramPresenter.h"

#include <climits>
#include <cstdio>
#include <string_view>

#include "kalvero/devices/Device.h"
#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCatalogue.h"
#include "kalvero/model/Slownik.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero {

namespace {

// Parameter kinds of ParamName.
constexpr int pkEnd = 0, pkGroup = 1, pkParam = 2, pkHiddenGroup = 3;

// Index that asks a device for the distance between its group indexes.
constexpr int kGroupStepQuery = 1000000;
// Used when the device reports a step of zero or less.
constexpr int kDefaultGroupStep = 100;

// Entries are CR separated, CR LF too; "a\rb" gives {"a", "b"}, a trailing CR adds an empty last
// entry, and an empty list gives none.
std::vector<std::string> SplitCr(const std::string& list)
{
    std::vector<std::string> items;
    if (list.empty())
        return items;
    size_t pos = 0;
    for (;;) {
        const size_t cr = list.find('\r', pos);
        items.push_back(list.substr(pos, cr == std::string::npos ? std::string::npos : cr - pos));
        if (cr == std::string::npos)
            break;
        pos = cr + 1;
        if (pos < list.size() && list[pos] == '\n')
            ++pos; // CR LF separated lists too
    }
    return items;
}

std::string Printf(const char* format, int a, int b, int c = 0)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return platform::utf8ToCp1250(buf); // the model's texts are Windows-1250
}

} // namespace

bool HasParameterTree(int kind) { return TraitsOfKind(kind).parameterTree; }

void TProgramPresenter::Show()
{
    valueItems_.clear();
    valueText_.clear();
    status_.clear();
    // A device chosen on an earlier showing stays chosen; the first object is only the default.
    if (!current_)
        current_ = dynamic_cast<TSlownik*>(first_);
    devices_.clear();
    deviceObjects_.clear();
    deviceRow_ = -1;
    for (TZmienna* obj = first_; obj; obj = obj->Next()) {
        auto* dict = dynamic_cast<TSlownik*>(obj);
        if (!dict || !HasParameterTree(obj->kind))
            continue;
        if (dict == current_)
            deviceRow_ = int(devices_.size());
        devices_.push_back({obj->Name(), int(devices_.size())});
        deviceObjects_.push_back(dict);
    }
    // A current device that is not among the listed ones falls back to the first row.
    if (deviceRow_ < 0 && !devices_.empty())
        deviceRow_ = 0;
    ChooseDevice(deviceRow_);
}

void TProgramPresenter::ChooseDevice(int row)
{
    if (row < 0 || row >= int(deviceObjects_.size()))
        return;
    deviceRow_ = row;
    groups_.clear();
    lines_.clear();
    groupRow_ = lineRow_ = -1;
    current_ = deviceObjects_[size_t(row)];
    if (!current_)
        return;
    std::string name;
    // The group step comes from the device; with a step of 100 groups are looked for at 0, 100,
    // 200 and on until ParamName reports the end.
    int step = current_->ParamName(kGroupStepQuery, name);
    if (step <= 0)
        step = kDefaultGroupStep;
    for (int index = 0;; index += step) {
        name.clear();
        const int kind = current_->ParamName(index, name);
        if (kind == pkEnd)
            break;
        if (kind == pkGroup)
            groups_.push_back({name, index});
        // Stops before index + step would overflow int.
        if (index > INT_MAX - step)
            break;
    }
}

std::string TProgramPresenter::LineText(int index)
{
    std::string name, value, unit;
    current_->ParamName(index, name);
    current_->ReadParam(index, value, &unit);
    return name + "\t" + value + "  " + unit;
}

void TProgramPresenter::ChooseGroup(int row)
{
    if (row < 0 || row >= int(groups_.size()) || !current_)
        return;
    groupRow_ = row;
    lines_.clear();
    lineRow_ = -1;
    valueItems_.clear();
    valueText_.clear();
    status_.clear();
    const int group = groups_[size_t(row)].index;
    std::string text;
    current_->ReadParam(group, text, nullptr);
    // Indexes follow the group one by one; kinds other than a parameter that do not end the group
    // are skipped without ending the walk.
    for (int index = group + 1; index > group; ++index) {
        std::string name;
        const int kind = current_->ParamName(index, name);
        if (kind == pkEnd || kind == pkGroup || kind == pkHiddenGroup)
            break;
        if (kind == pkParam)
            lines_.push_back({LineText(index), index});
    }
}

void TProgramPresenter::ChooseParam(int row)
{
    if (row < 0 || row >= int(lines_.size()) || !current_)
        return;
    lineRow_ = row;
    std::string list;
    valueText_.clear();
    // With the index negated, ReadParam fills the edit text and the CR separated pick list.
    current_->ReadParam(-lines_[size_t(row)].index, valueText_, &list);
    valueItems_ = SplitCr(list);
    status_.clear();
}

std::string TProgramPresenter::WriteText(std::string text)
{
    // Only the first comma becomes a dot: "1,5" is written as "1.5".
    const size_t comma = text.find(',');
    if (comma != std::string::npos)
        text[comma] = '.';
    return text;
}

TProgramPresenter::TApply TProgramPresenter::Apply(const std::string& valueText)
{
    // A chosen line comes first: any text, even a file command's, is written to it.
    if (lineRow_ >= 0 && current_) {
        TItem& line = lines_[size_t(lineRow_)];
        const std::string text = WriteText(valueText);
        std::string message;
        const int status = current_->WriteParam(line.index, text.c_str(), message);
        // The line is read back after a write, so it shows what the device reports afterwards.
        if (status == wsWritten)
            line.text = LineText(line.index);
        status_ = message;
        return status == wsWritten ? TApply::Written : TApply::Refused;
    }
    // File commands need a chosen group and no chosen line; other texts without a line do nothing.
    if (groupRow_ < 0 || valueText.empty())
        return TApply::Nothing;
    if (valueText == "DoPliku")
        return TApply::SaveFile;
    if (valueText == "ZPliku")
        return TApply::LoadFile;
    return TApply::Nothing;
}

std::string TProgramPresenter::SaveFileBytes()
{
    if (groupRow_ < 0 || !current_)
        return {};
    std::vector<TParamFileLine> params;
    // Passwords and security codes never go into a file (the list shows them masked).
    const auto* driver = dynamic_cast<const TDriver*>(current_);
    for (const TItem& line : lines_) {
        // Only a TDriver can hold lines back; for other devices every line of the group is saved.
        if (driver && !driver->SavedInParamFile(line.index))
            continue;
        std::string value;
        current_->ReadParam(line.index, value, nullptr);
        params.push_back({line.index, value});
    }
    return ParamFileBytes(groups_[size_t(groupRow_)].index, current_->kind, params);
}

bool TProgramPresenter::AcceptedText(int index, const std::string& text)
{
    double number = 0.0;
    // A text that ParseWriteNumber takes as a number is accepted; otherwise it must equal a
    // pick-list entry exactly.
    if (ParseWriteNumber(text.c_str(), number))
        return true;
    std::string value, list;
    current_->ReadParam(-index, value, &list);
    for (const std::string& entry : SplitCr(list))
        if (entry == text)
            return true;
    return false;
}

std::string TProgramPresenter::LoadFile(std::string_view bytes,
                                        const std::function<void(const std::string&)>& progress)
{
    const std::vector<TParamFileLine> file = ParseParamFile(bytes);
    int errors = 0;
    size_t i = 0;
    if (groupRow_ >= 0 && current_) {
        const int group = groups_[size_t(groupRow_)].index;
        for (; i < file.size(); ++i) {
            const TParamFileLine& fl = file[i];
            // The first line without a valid key ends the load, as a blank line does.
            if (fl.key < 0)
                break;
            if (i == 0) {
                // A file of another group, or saved from another kind of device, is refused.
                char kindText[16];
                std::snprintf(kindText, sizeof kindText, "%d", int(current_->kind));
                // Example: group 300 of a kind-7 device needs a first line "300=7"; anything else
                // stops the load with i at 0.
                if (fl.key != group || fl.value != kindText)
                    break;
                continue;
            }
            int row = -1;
            for (size_t r = 0; r < lines_.size() && row < 0; ++r)
                if (lines_[r].index == fl.key)
                    row = int(r);
            int status = wsImpossible; // a key outside the shown group is not written
            if (row >= 0) {
                // A pick-list entry goes as it stands; anything else must be a number.
                std::string text = fl.value;
                // The value is tried as it stands, then with its comma as a dot; if neither
                // passes, the line counts as an error without a write.
                if (!AcceptedText(fl.key, text)) {
                    text = WriteText(text);
                    if (!AcceptedText(fl.key, text))
                        text.clear();
                }
                std::string message;
                status = text.empty() ? int(wsLimits) : current_->WriteParam(fl.key, text.c_str(), message);
            }
            if (status == wsWritten) {
                std::string& line = lines_[size_t(row)].text;
                // Written lines keep a leading "*" until the group or that line is read again.
                line = std::string(1, '*').append(line);
            } else
                ++errors;
            // The status shows i - 1, the error count and the line's key; progress lets the dialog
            // show it while the load runs.
            status_ = Printf("Zapis: %d  Błędy: %d Kod: %d", int(i) - 1, errors, fl.key);
            if (progress)
                progress(status_);
        }
    }
    // i counts the header too: a header and three good lines give 4 and 0.
    return Printf("Wykonano %d  Błędy %d", int(i), errors);
}

} // namespace kalvero
