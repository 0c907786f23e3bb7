/*
 * Registers factories for the two link list kinds, so the object model builds these classes for
 * them.
 */
#include "kalvero/links/LinkClasses.h"

#include "kalvero/links/ClientDde.h"
#include "kalvero/links/ClientTcp.h"
#include "kalvero/model/KindClasses.h"
#include "kalvero/model/PrototypeRegistry.h"

namespace kalvero {

void RegisterLinkClasses()
{
    SetClassFactory(kClassClientDde, MakeObjectOf<TClientDde>);
    SetClassFactory(kClassClientTcp, MakeObjectOf<TClientTCP>);
}

} // namespace kalvero
