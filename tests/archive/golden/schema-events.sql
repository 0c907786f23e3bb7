CREATE TABLE IF NOT EXISTS "Events" ("Time" INTEGER, "Id" INTEGER, "User" TEXT, "Description" TEXT);
