// raport: the report program.
#include "raport/ui/RaportApp.h"

int main(int argc, char** argv) { return raport::ui::runRaport(argc, argv); }
