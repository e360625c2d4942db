* Six test scores of 40 pupils in two schools: do two abilities
  lie behind them?  A comment, too, ends with a period at the end of a line.
GET CSV='example.csv'.
VARIABLE LABELS reading 'Reading comprehension' / writing 'Essay writing'
  / spelling 'Spelling test' / algebra 'Algebra test'
  / geometry 'Geometry test' / puzzles 'Spatial puzzles'.
VALUE LABELS school 1 'North' 2 'South'.
MISSING VALUES reading TO puzzles (-1).
FORMATS reading TO puzzles (F5.1).
SET WIDTH=100.
FACTOR VARIABLES=reading TO puzzles
  /PRINT=UNIVARIATE INITIAL EXTRACTION ROTATION
  /CRITERIA=FACTORS(2)
  /EXTRACTION=PC
  /ROTATION=VARIMAX.
