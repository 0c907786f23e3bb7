#pragma once
// A small configuration for the table, bar and trend tests: the fixed lists and a dictionary
// "Dev" whose variables report what the test sets, and whose writes the test answers.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kalvero/model/FixedLists.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ViewDefinitions.h"

namespace kalvero::test {

class FakeVar : public TZmienna {
public:
    FakeVar(const char* name, int32_t varId, const char* description = "opis")
        : TZmienna(name, description, 1)
    {
        id = varId;
    }
    double GetValue(std::string* text) override
    {
        if (text)
            *text = valueText;
        return value;
    }
    // Valid and the flags given; the display text follows the value unless given.
    void Set(double v, uint32_t flags = zfValid, std::string shown = {})
    {
        value = v;
        valueText = shown.empty() ? std::to_string(v) : std::move(shown);
        StoreFlags(flags);
    }

    double value = 0.0;
    std::string valueText;
};

class FakeDict : public TSlownik {
public:
    FakeDict() : TSlownik("Dev", "urzadzenie", 200) { id = 50; }

    int WriteParam(int index, const char* text, std::string& message) override
    {
        writes.emplace_back(index, text);
        message = refusal;
        return refusal.empty() ? 1 : 3;
    }

    std::vector<std::pair<int, std::string>> writes;
    std::string refusal; // empty: writes are accepted
};

struct ViewWorld {
    ViewWorld()
    {
        system.Init();
        system.Clear();
        system.NewProject();
        dict = new FakeDict;
        system.InsertAfter(dict);
        for (int i = 0; i < 4; ++i) {
            const std::string name = "V" + std::to_string(i);
            vars.push_back(new FakeVar(name.c_str(), i + 1, ("opis " + name).c_str()));
            dict->AddChild(vars.back());
            vars.back()->Set(i * 10.0);
        }
    }

    // The first (default) definition of a list, its text set.
    TZmienna* Definition(int32_t listKind, const std::string& text, int index = 0)
    {
        TZmienna* list = system.FindList(listKind);
        TZmienna* d = list->FirstChild(0);
        for (int i = 0; i < index && d; ++i)
            d = d->Next();
        std::string t = text;
        d->ConfigText(t, 0);
        return d;
    }

    // A further definition of the list's kind, appended.
    TZmienna* AddDefinition(int32_t listKind, int32_t defId, const char* description)
    {
        auto* list = static_cast<TSlownik*>(system.FindList(listKind));
        TZmienna* d = ConstructKind(static_cast<int32_t>(list->childKind));
        d->id = defId;
        d->SetDescription(description);
        list->AddChild(d);
        return d;
    }

    TSystem system;
    FakeDict* dict = nullptr;
    std::vector<FakeVar*> vars;
};

} // namespace kalvero::test
