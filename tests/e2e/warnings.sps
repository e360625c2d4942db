GET CSV='scores.csv'.
SET WIDTH=200 LENGTH=10.
SAVE CSV='after-warnings.csv'.
