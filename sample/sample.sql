-- The sample database the program opens when started without arguments.
-- scripts/run.sh builds sample.sqlite from this file.
PRAGMA foreign_keys = ON;

CREATE TABLE Category (
    CategoryId   INTEGER PRIMARY KEY AUTOINCREMENT,
    Name         VARCHAR(40) NOT NULL UNIQUE,
    Description  TEXT
);

CREATE TABLE Supplier (
    SupplierId   INTEGER PRIMARY KEY AUTOINCREMENT,
    CompanyName  VARCHAR(60) NOT NULL,
    City         VARCHAR(40),
    Country      VARCHAR(40)
);

CREATE TABLE Product (
    ProductId    INTEGER PRIMARY KEY AUTOINCREMENT,
    Name         VARCHAR(60) NOT NULL,
    CategoryId   INTEGER NOT NULL REFERENCES Category (CategoryId),
    SupplierId   INTEGER REFERENCES Supplier (SupplierId),
    UnitPrice    DECIMAL(10, 2) NOT NULL DEFAULT 0,
    InStock      INTEGER NOT NULL DEFAULT 0,
    Discontinued BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX IX_Product_Category ON Product (CategoryId);

CREATE TABLE Employee (
    EmployeeId   INTEGER PRIMARY KEY AUTOINCREMENT,
    Name         VARCHAR(60) NOT NULL,
    Title        VARCHAR(40),
    ReportsTo    INTEGER REFERENCES Employee (EmployeeId),
    HireDate     DATE
);

CREATE TABLE Customer (
    CustomerId   INTEGER PRIMARY KEY AUTOINCREMENT,
    Name         VARCHAR(60) NOT NULL,
    Email        VARCHAR(80),
    City         VARCHAR(40),
    Country      VARCHAR(40),
    Since        DATE,
    SupportRepId INTEGER REFERENCES Employee (EmployeeId)
);

CREATE TABLE "Order" (
    OrderId      INTEGER PRIMARY KEY AUTOINCREMENT,
    CustomerId   INTEGER NOT NULL REFERENCES Customer (CustomerId),
    OrderDate    DATETIME NOT NULL,
    Shipped      BOOLEAN NOT NULL DEFAULT 0,
    Note         TEXT
);
CREATE INDEX IX_Order_Customer ON "Order" (CustomerId);

CREATE TABLE OrderLine (
    OrderId      INTEGER NOT NULL REFERENCES "Order" (OrderId) ON DELETE CASCADE,
    LineNo       INTEGER NOT NULL,
    ProductId    INTEGER NOT NULL REFERENCES Product (ProductId),
    Quantity     INTEGER NOT NULL CHECK (Quantity > 0),
    UnitPrice    DECIMAL(10, 2) NOT NULL,
    PRIMARY KEY (OrderId, LineNo)
);

-- One delivery per order line: a foreign key over the line's two-column key.
CREATE TABLE Delivery (
    DeliveryId   INTEGER PRIMARY KEY AUTOINCREMENT,
    OrderId      INTEGER NOT NULL,
    LineNo       INTEGER NOT NULL,
    DeliveredOn  DATE,
    Carrier      VARCHAR(40),
    FOREIGN KEY (OrderId, LineNo) REFERENCES OrderLine (OrderId, LineNo) ON DELETE CASCADE
);

CREATE VIEW OrderTotal AS
SELECT o.OrderId, c.Name AS Customer, o.OrderDate,
       SUM(l.Quantity * l.UnitPrice) AS Total
FROM "Order" o
JOIN Customer c ON c.CustomerId = o.CustomerId
JOIN OrderLine l ON l.OrderId = o.OrderId
GROUP BY o.OrderId, c.Name, o.OrderDate;

INSERT INTO Category (Name, Description) VALUES
    ('Beverages', 'Coffee, tea and juices'),
    ('Bakery', 'Bread and pastry'),
    ('Dairy', 'Milk, cheese and yoghurt'),
    ('Produce', 'Fruit and vegetables');

INSERT INTO Supplier (CompanyName, City, Country) VALUES
    ('Hillside Farms', 'Lyon', 'France'),
    ('Nordkaffe AB', 'Göteborg', 'Sweden'),
    ('Bäckerei Sommer', 'Graz', 'Austria'),
    ('Quinta do Vale', 'Porto', 'Portugal');

INSERT INTO Product (Name, CategoryId, SupplierId, UnitPrice, InStock, Discontinued) VALUES
    ('Filter coffee 500 g', 1, 2, 6.90, 120, 0),
    ('Green tea 100 g', 1, 2, 4.50, 80, 0),
    ('Orange juice 1 l', 1, 4, 2.30, 200, 0),
    ('Rye bread', 2, 3, 3.10, 40, 0),
    ('Apple strudel', 2, 3, 5.80, 15, 0),
    ('Butter croissant', 2, 3, 1.20, 0, 1),
    ('Mountain cheese 250 g', 3, 1, 4.95, 35, 0),
    ('Plain yoghurt 500 g', 3, 1, 1.75, 60, 0),
    ('Apples 1 kg', 4, 1, 2.40, 90, 0),
    ('Olives 200 g', 4, 4, 3.60, 25, 0);

INSERT INTO Employee (Name, Title, ReportsTo, HireDate) VALUES
    ('Helena Marsh', 'Managing director', NULL, '2015-04-01'),
    ('Tomas Berg', 'Sales manager', 1, '2016-08-15'),
    ('Lea Fontaine', 'Sales representative', 2, '2018-02-01'),
    ('Rui Almeida', 'Sales representative', 2, '2019-10-07'),
    ('Katja Virtanen', 'Warehouse lead', 1, '2017-05-22');

INSERT INTO Customer (Name, Email, City, Country, Since, SupportRepId) VALUES
    ('Ana Ribeiro', 'ana@example.org', 'Lisboa', 'Portugal', '2021-03-14', 4),
    ('Jonas Weber', 'jonas@example.org', 'Zürich', 'Switzerland', '2020-11-02', 3),
    ('Mia Lindqvist', NULL, 'Uppsala', 'Sweden', '2022-06-30', 3),
    ('Pietro Conti', 'pietro@example.org', 'Bologna', 'Italy', '2019-01-20', 4),
    ('Sofia Nieminen', 'sofia@example.org', 'Tampere', 'Finland', '2023-09-05', 3);

INSERT INTO "Order" (CustomerId, OrderDate, Shipped, Note) VALUES
    (1, '2024-01-08 09:30:00', 1, NULL),
    (2, '2024-01-09 14:05:00', 1, 'Leave at the door'),
    (1, '2024-02-11 10:00:00', 0, NULL),
    (4, '2024-02-12 16:45:00', 0, 'Gift, please wrap');

INSERT INTO OrderLine (OrderId, LineNo, ProductId, Quantity, UnitPrice) VALUES
    (1, 1, 1, 2, 6.90),
    (1, 2, 4, 1, 3.10),
    (2, 1, 7, 3, 4.95),
    (3, 1, 9, 5, 2.40),
    (3, 2, 3, 6, 2.30),
    (4, 1, 5, 2, 5.80),
    (4, 2, 10, 1, 3.60);

-- Enough orders to scroll: 300 more, spread over the customers, products and
-- the months from March 2024, each with one to three lines, and a delivery for the lines of
-- every shipped order. Made from the row numbers alone, so every build of the
-- sample holds the same rows.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
INSERT INTO "Order" (CustomerId, OrderDate, Shipped, Note)
SELECT 1 + (i * 7) % 5,
       datetime('2024-03-01 08:00:00', '+' || (i * 26) || ' hours', '+' || (i * 13 % 60) || ' minutes'),
       CASE WHEN i % 4 = 0 THEN 0 ELSE 1 END,
       CASE WHEN i % 9 = 0 THEN 'Call before delivery' END
FROM n;

WITH RECURSIVE l(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM l WHERE k < 3)
INSERT INTO OrderLine (OrderId, LineNo, ProductId, Quantity, UnitPrice)
SELECT o.OrderId, l.k, p.ProductId, 1 + (o.OrderId * 3 + l.k) % 8, p.UnitPrice
FROM "Order" o
JOIN l ON l.k <= 1 + o.OrderId % 3
JOIN Product p ON p.ProductId = 1 + (o.OrderId * 5 + l.k * 3) % 10
WHERE o.OrderId > 4;

INSERT INTO Delivery (OrderId, LineNo, DeliveredOn, Carrier)
SELECT l.OrderId, l.LineNo, date(o.OrderDate, '+2 days'),
       CASE l.OrderId % 3 WHEN 0 THEN 'Posten' WHEN 1 THEN 'CTT' ELSE 'Poste Italiane' END
FROM OrderLine l JOIN "Order" o ON o.OrderId = l.OrderId
WHERE o.Shipped = 1;
