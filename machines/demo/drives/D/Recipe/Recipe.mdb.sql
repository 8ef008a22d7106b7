-- The demo machine's recipe database: the machine it runs and its two recipes.
CREATE TABLE Machine(Type TEXT, Number TEXT, Station INTEGER);
INSERT INTO Machine VALUES ('123', '4711', 1);
CREATE TABLE Recipes(Name TEXT, Volume REAL, Speed INTEGER);
INSERT INTO Recipes VALUES ('Bottle 0.5l', 0.5, 120);
INSERT INTO Recipes VALUES ('Bottle 1.0l', 1.0, 90);
