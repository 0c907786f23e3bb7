CREATE TABLE IF NOT EXISTS "Variable" ("Id" INTEGER, "Name" TEXT, "Unit" TEXT, "Descript" TEXT);
