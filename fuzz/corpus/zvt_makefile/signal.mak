all :
    sh -c "sleep 30 & sleep 30"
