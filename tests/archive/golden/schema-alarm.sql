CREATE TABLE IF NOT EXISTS "Alarm" ("Id" INTEGER, "Pr" INTEGER, "Group" TEXT, "Name" TEXT, "Descript" TEXT);
