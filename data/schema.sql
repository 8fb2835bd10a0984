-- The sales ledger's three tables. The program reads the columns in this order and takes each
-- column's kind from its declared type, so neither may change.
-- ID is a plain INTEGER, not INTEGER PRIMARY KEY: the program numbers the keys itself, and a rowid
-- alias would add rules of its own (a NULL key silently renumbered, a non-integer key refused).
CREATE TABLE cust (
  ID INTEGER,
  CustName VARCHAR(8192),
  Addr VARCHAR(8192),
  Suburb VARCHAR(8192),
  postCode VARCHAR(8192),
  custState VARCHAR(8192)
);

CREATE TABLE sales (
  itemNum VARCHAR(8192),
  ID INTEGER,
  custID INTEGER,
  saleDate DATE,
  shipDate DATE,
  item VARCHAR(8192),
  price FLOAT
);

CREATE TABLE stock (
  ID INTEGER,
  item VARCHAR(8192),
  price FLOAT,
  itemNum VARCHAR(8192)
);

-- The sales list is reloaded for every customer the user moves to.
CREATE INDEX salesCustID ON sales (custID);

-- Ordinary indexes, so ID stays a plain INTEGER: every load and every customer move reads the largest ID,
-- and every saved update or deletion finds its row by ID; without them each of these reads the whole table.
CREATE INDEX custByID ON cust (ID);
CREATE INDEX salesByID ON sales (ID);
CREATE INDEX stockByID ON stock (ID);
