-- The tables of one office, made in the schema first on the search path (horavia-server.sql
-- sets it). Every record keeps its exact bytes; the columns beside them are taken from those
-- bytes when the record is written, so that a selection runs in the server and moves only the
-- rows it keeps.

-- One row per list or entry file of the folder it stands for ("clients.dat", "time01.hvt").
-- record_count is the number of the last record; posting locks this row, so appends to one
-- file queue up instead of failing.
CREATE TABLE IF NOT EXISTS data_file (
    file_id serial PRIMARY KEY,
    name text NOT NULL UNIQUE,
    record_length integer NOT NULL CHECK (record_length IN (32, 40, 230)),
    record_count bigint NOT NULL DEFAULT 0 CHECK (record_count >= 0)
);

-- List items (clients, categories, jobs: 32 bytes; employees: 40), numbered by position as in
-- the file: items are never removed, so a number stays the item's for good.
CREATE TABLE IF NOT EXISTS list_item (
    file_id integer NOT NULL REFERENCES data_file ON DELETE CASCADE,
    position integer NOT NULL CHECK (position >= 1),
    record bytea NOT NULL,
    PRIMARY KEY (file_id, position)
);

-- Entry lines (230 bytes). position is the record number a report shows; deleting a line moves
-- every later one up by one, as the file does, so the key is checked at the end of each
-- statement rather than row by row.
CREATE TABLE IF NOT EXISTS entry (
    file_id integer NOT NULL REFERENCES data_file ON DELETE CASCADE,
    position bigint NOT NULL CHECK (position >= 1),
    record bytea NOT NULL CHECK (octet_length(record) = 230),
    -- EntryDate as stored (yyyymmdd times 10000): selections compare this number, exactly as
    -- the readers of the file do, whatever the date box let through.
    date_number bigint NOT NULL,
    -- The same as a calendar date for the administrator's own queries; NULL when it is none.
    entry_date date,
    employee_no smallint NOT NULL,
    client_no smallint NOT NULL,
    category_no smallint NOT NULL,
    job_no smallint NOT NULL,
    marked smallint NOT NULL,
    invoice boolean NOT NULL,
    PRIMARY KEY (file_id, position) DEFERRABLE INITIALLY IMMEDIATE
);
CREATE INDEX IF NOT EXISTS entry_by_date ON entry (file_id, date_number);
CREATE INDEX IF NOT EXISTS entry_by_client ON entry (file_id, client_no, date_number);
CREATE INDEX IF NOT EXISTS entry_by_employee ON entry (file_id, employee_no, date_number);
