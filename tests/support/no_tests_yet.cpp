// Stands in for an area whose folder holds no test files yet.
