* Every host command, then the working file written back.
GET CSV='scores.csv'.
MISSING VALUES v1 v2 (-1, -2) / v3 (LO THRU 0) / label ('none').
VARIABLE LABELS v1 'First score'
  v2 'Second score'.
VALUE LABELS grp 1 'first group' 2 'second group'
  / label 'alpha' 'The first letter'.
FORMATS v1 TO v4 (F6.1).
WEIGHT BY w.
SPLIT FILE BY grp.
SET WIDTH=80 LENGTH=NONE REGMISSING=INCLUDE REGNEWVAR=ADD WORKSPACE=4096.
SAVE CSV='saved.csv'.
