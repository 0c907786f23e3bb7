#include "kalvero/archive/EventDispatch.h"

#include "kalvero/archive/DataModule.h"
#include "kalvero/model/Alarm.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/System.h"

namespace kalvero {

TAlarmEventSink::~TAlarmEventSink() = default;

void DispatchEvents(TSystem& system, double t, TAlarmEventSink* sink)
{
    if (!sink)
        return;
    for (TZmienna* obj = system.FirstChild(0); obj; obj = obj->Next()) {
        if (!obj->TestFlags(zfChanged))
            continue;
        // Cleared before the state is read: a change the polling thread makes meanwhile
        // raises the flag again and is dispatched on the next tick.
        obj->SetFlags(zfChanged, 0);
        if (obj->kind == kKindAlarmList) {
            for (TZmienna* a = obj->FirstChild(0); a; a = a->Next()) {
                if (!a->TestFlags(zfChanged))
                    continue;
                a->SetFlags(zfChanged, 0);
                sink->AlarmEvent(a->id + kAlarmSourceBase, TruncateResult(a->GetValue(nullptr)), t);
            }
        } else {
            sink->AlarmEvent(obj->id + kDictionarySourceBase, TruncateResult(obj->GetValue(nullptr)), t);
        }
    }
}

} // namespace kalvero
